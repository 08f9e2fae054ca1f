/*
 * Emulates the video ports over one plain block of registers. read() and write() sort a port into
 * the VBE pair, PCI configuration or the VGA bytes; the first two are handled whole, the last one
 * byte at a time. Several ports work as index and data pairs, so the order of accesses matters,
 * and some reads change state: 3C9h advances the palette position and 3BAh/3DAh resets the
 * attribute port. The block can be copied out and put back as bytes.
 */
#include "pc/firmware/video_ports.hpp"

#include <array>
#include <cstring>
#include <type_traits>

namespace pc::firmware {

namespace {

// VBE register interface: an index port and a data port, 16-bit registers.
constexpr uint16_t vbe_index_port = 0x01CE;
constexpr uint16_t vbe_data_port = 0x01CF;
constexpr uint16_t vbe_data_port_alias = 0x01D0;

// The values index registers_.vbe directly. Indexes 05h to 09h have no name here but still store
// and read back what is written.
enum VbeRegister : uint16_t {
    vbe_id = 0x00,
    vbe_x_resolution = 0x01,
    vbe_y_resolution = 0x02,
    vbe_bits_per_pixel = 0x03,
    vbe_enable = 0x04,
    vbe_video_memory = 0x0A,
};
constexpr uint16_t vbe_enable_get_capabilities = 0x0002;
constexpr uint16_t vbe_lowest_id = 0xB0C0;
constexpr uint16_t vbe_highest_id = 0xB0C5;
constexpr uint16_t vbe_max_x_resolution = 2560;
constexpr uint16_t vbe_max_y_resolution = 1600;
constexpr uint16_t vbe_max_bits_per_pixel = 32;

constexpr uint16_t pci_address_port = 0x0CF8;
constexpr uint16_t pci_data_first = 0x0CFC;
constexpr uint16_t pci_data_last = 0x0CFF;

}  // namespace

// Indexes past 0Ah read as zero.
uint16_t VideoPorts::read_vbe_register() const {
    const uint16_t index = registers_.vbe_index;
    if (index >= vbe_register_count) return 0;
    // While this bit is set in the enable register, the three size registers report the maxima
    // 2560, 1600 and 32. The stored values are kept and show again once the bit is cleared.
    if (registers_.vbe[vbe_enable] & vbe_enable_get_capabilities) {
        if (index == vbe_x_resolution) return vbe_max_x_resolution;
        if (index == vbe_y_resolution) return vbe_max_y_resolution;
        if (index == vbe_bits_per_pixel) return vbe_max_bits_per_pixel;
    }
    return registers_.vbe[index];
}

// Writes past the last register or to the memory size are dropped. The id takes B0C0h to B0C5h and
// otherwise keeps its value: after B0C4h it reads B0C4h, and a later B0C6h changes nothing.
void VideoPorts::write_vbe_register(uint16_t value) {
    const uint16_t index = registers_.vbe_index;
    if (index >= vbe_register_count || index == vbe_video_memory) return;
    if (index == vbe_id) {
        if (value >= vbe_lowest_id && value <= vbe_highest_id) registers_.vbe[vbe_id] = value;
        return;
    }
    registers_.vbe[index] = value;
}

// Each read steps through the three components of a colour, then on to the next colour. With 5
// written to 3C7h, three reads return colour 5 and the fourth begins colour 6. The 8-bit index
// wraps from 255 to 0, so it stays inside the palette.
uint8_t VideoPorts::read_dac_data() {
    const uint8_t value = registers_.palette[registers_.dac_read_index][registers_.dac_read_component];
    if (++registers_.dac_read_component == 3) {
        registers_.dac_read_component = 0;
        ++registers_.dac_read_index;
    }
    return value;
}

// Steps like read_dac_data but with its own index and component, so reading does not disturb a
// write under way. Components keep six bits: FFh is stored as 3Fh.
void VideoPorts::write_dac_data(uint8_t value) {
    registers_.palette[registers_.dac_write_index][registers_.dac_write_component] = uint8_t(value & 0x3F);
    if (++registers_.dac_write_component == 3) {
        registers_.dac_write_component = 0;
        ++registers_.dac_write_index;
    }
}

// Display enable and vertical retrace change at every read, so that a
// ROM waiting for either edge sees it at once.
uint8_t VideoPorts::read_input_status() {
    // Reading the status makes the next write to 3C0h an index again, whatever came before; a ROM
    // relies on this to start from a known state.
    registers_.attribute_expects_index = true;
    registers_.input_status ^= 0x09;
    return registers_.input_status;
}

uint8_t VideoPorts::read_vga_byte(uint16_t port) {
    switch (port) {
        case 0x3C0: return registers_.attribute_index;
        // The index keeps six bits but the file has 32 entries, so bit 5 is masked off: index 30h
        // reaches register 10h.
        case 0x3C1: return registers_.attribute[registers_.attribute_index & 0x1F];
        case 0x3C2: return 0x00;
        case 0x3C3: return registers_.subsystem_enable;
        case 0x3C4: return registers_.sequencer.index;
        // An index file has 256 values, so any byte written as index is in range without a check.
        case 0x3C5: return registers_.sequencer.values[registers_.sequencer.index];
        case 0x3C6: return registers_.pel_mask;
        case 0x3C7: return registers_.dac_reading ? 0x03 : 0x00;
        case 0x3C8: return registers_.dac_write_index;
        case 0x3C9: return read_dac_data();
        case 0x3CA: return registers_.feature_control;
        case 0x3CC: return registers_.misc_output;
        case 0x3CE: return registers_.graphics.index;
        case 0x3CF: return registers_.graphics.values[registers_.graphics.index];
        case 0x3B4:
        case 0x3D4: return registers_.crtc.index;
        case 0x3B5:
        case 0x3D5: return registers_.crtc.values[registers_.crtc.index];
        case 0x3BA:
        case 0x3DA: return read_input_status();
        default: return 0xFF;
    }
}

void VideoPorts::write_vga_byte(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C0:
            // One port takes index and value in turn: after a status read, writing 10h and then
            // 01h puts 01h into register 10h, and the next write is an index once more.
            if (registers_.attribute_expects_index) registers_.attribute_index = uint8_t(value & 0x3F);
            else registers_.attribute[registers_.attribute_index & 0x1F] = value;
            registers_.attribute_expects_index = !registers_.attribute_expects_index;
            break;
        // Written here but read back at 3CCh; a read of 3C2h returns zero.
        case 0x3C2: registers_.misc_output = value; break;
        case 0x3C3: registers_.subsystem_enable = value; break;
        case 0x3C4: registers_.sequencer.index = value; break;
        case 0x3C5: registers_.sequencer.values[registers_.sequencer.index] = value; break;
        case 0x3C6: registers_.pel_mask = value; break;
        // Setting an index also restarts at the first component, so a half-finished colour cannot
        // shift the ones after it.
        case 0x3C7:
            registers_.dac_read_index = value;
            registers_.dac_read_component = 0;
            registers_.dac_reading = true;
            break;
        case 0x3C8:
            registers_.dac_write_index = value;
            registers_.dac_write_component = 0;
            registers_.dac_reading = false;
            break;
        case 0x3C9: write_dac_data(value); break;
        case 0x3CE: registers_.graphics.index = value; break;
        case 0x3CF: registers_.graphics.values[registers_.graphics.index] = value; break;
        case 0x3B4:
        case 0x3D4: registers_.crtc.index = value; break;
        case 0x3B5:
        case 0x3D5: registers_.crtc.values[registers_.crtc.index] = value; break;
        case 0x3BA:
        // Written at the port that reads as input status; the value reads back at 3CAh.
        case 0x3DA: registers_.feature_control = value; break;
        default: break;  // debug ports and everything else: ignored
    }
}

uint32_t VideoPorts::read(uint16_t port, unsigned bytes) {
    // Four bytes need their own case, since shifting a 32-bit value by 32 is undefined. One byte
    // gives FFh, two give FFFFh.
    const uint32_t all_ones = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    if (port == vbe_index_port) return registers_.vbe_index & all_ones;
    if (port == vbe_data_port || port == vbe_data_port_alias) return read_vbe_register() & all_ones;
    // A narrower read here falls through to the byte loop, where unknown ports give FFh.
    if (port == pci_address_port && bytes == 4) return registers_.pci_address;
    if (port >= pci_data_first && port <= pci_data_last) return all_ones;  // no device
    // The VGA registers are bytes: a wider access reads consecutive ports.
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(read_vga_byte(uint16_t(port + i))) << (8 * i);
    return value;
}

void VideoPorts::write(uint16_t port, uint32_t value, unsigned bytes) {
    if (port == vbe_index_port) { registers_.vbe_index = uint16_t(value); return; }
    if (port == vbe_data_port || port == vbe_data_port_alias) { write_vbe_register(uint16_t(value)); return; }
    if (port == pci_address_port) { if (bytes == 4) registers_.pci_address = value; return; }
    if (port >= pci_data_first && port <= pci_data_last) return;
    // The low byte goes first to the lower port, which index and data pairs depend on: the word
    // 0E0Ch written to 3D4h selects register 0Ch, then stores 0Eh in it through 3D5h.
    for (unsigned i = 0; i < bytes; ++i) write_vga_byte(uint16_t(port + i), uint8_t(value >> (8 * i)));
}

void VideoPorts::reset() {
    // state() and set_state() copy raw bytes, so padding would carry undefined values into a
    // snapshot. A new field must keep the block free of padding and needs video_port_state_size
    // changed with it.
    static_assert(std::has_unique_object_representations_v<Registers>);
    static_assert(sizeof(Registers) == video_port_state_size);
    registers_ = Registers{};
    registers_.vbe[vbe_id] = vbe_highest_id;
    // Counted in units of 64 KiB; write_vbe_register refuses this index, so the value stands until
    // set_state() or another reset.
    registers_.vbe[vbe_video_memory] = vbe_video_memory_64k;
}

VideoPortState VideoPorts::state() const {
    VideoPortState state;
    std::memcpy(state.data(), &registers_, sizeof(Registers));
    return state;
}

// The bytes are taken as they are, so they must come from state() with the same layout: the
// component counters, for one, index entries of three.
void VideoPorts::set_state(const VideoPortState& state) { std::memcpy(&registers_, state.data(), sizeof(Registers)); }

}  // namespace pc::firmware
