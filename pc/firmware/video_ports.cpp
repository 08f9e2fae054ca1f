#include "pc/firmware/video_ports.hpp"

#include <array>
#include <cstring>
#include <type_traits>

#include "pc/machine.hpp"

namespace pc::firmware {

namespace {

// VBE register interface: an index port and a data port, 16-bit registers.
constexpr uint16_t vbe_index_port = 0x01CE;
constexpr uint16_t vbe_data_port = 0x01CF;
constexpr uint16_t vbe_data_port_alias = 0x01D0;

enum VbeRegister : uint16_t {
    vbe_id = 0x00,
    vbe_x_resolution = 0x01,
    vbe_y_resolution = 0x02,
    vbe_bits_per_pixel = 0x03,
    vbe_enable = 0x04,
    vbe_video_memory = 0x0A,
    vbe_register_count = 0x0B,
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

struct IndexedFile {
    uint8_t index = 0;
    std::array<uint8_t, 256> values{};
};

}  // namespace

// Wider fields first and no padding anywhere, so that the whole state
// copies and compares as bytes (a power-on snapshot keeps it that way).
struct VideoPorts {
    uint32_t pci_address = 0;
    uint16_t vbe_index = 0;
    std::array<uint16_t, vbe_register_count> vbe{};

    bool attribute_expects_index = true;
    uint8_t attribute_index = 0;
    std::array<uint8_t, 32> attribute{};
    uint8_t misc_output = 0x67;
    uint8_t subsystem_enable = 0x01;
    uint8_t feature_control = 0;
    IndexedFile sequencer, graphics, crtc;
    uint8_t pel_mask = 0xFF;
    uint8_t dac_read_index = 0, dac_write_index = 0;
    uint8_t dac_read_component = 0, dac_write_component = 0;
    bool dac_reading = false;
    std::array<std::array<uint8_t, 3>, 256> palette{};
    uint8_t input_status = 0;
    uint8_t unused = 0;  // fills what would be padding at the end
};
static_assert(std::has_unique_object_representations_v<VideoPorts>);
static_assert(sizeof(VideoPorts) == video_port_state_size);

void VideoPortsDeleter::operator()(VideoPorts* ports) const { delete ports; }

namespace {

VideoPorts& ports() { return current_machine().video_ports(); }


void reset(VideoPorts& registers) {
    registers = VideoPorts{};
    registers.vbe[vbe_id] = vbe_highest_id;
    registers.vbe[vbe_video_memory] = vbe_video_memory_64k;
}

uint16_t read_vbe_register() {
    const uint16_t index = ports().vbe_index;
    if (index >= vbe_register_count) return 0;
    if (ports().vbe[vbe_enable] & vbe_enable_get_capabilities) {
        if (index == vbe_x_resolution) return vbe_max_x_resolution;
        if (index == vbe_y_resolution) return vbe_max_y_resolution;
        if (index == vbe_bits_per_pixel) return vbe_max_bits_per_pixel;
    }
    return ports().vbe[index];
}

void write_vbe_register(uint16_t value) {
    const uint16_t index = ports().vbe_index;
    if (index >= vbe_register_count || index == vbe_video_memory) return;
    if (index == vbe_id) {
        if (value >= vbe_lowest_id && value <= vbe_highest_id) ports().vbe[vbe_id] = value;
        return;
    }
    ports().vbe[index] = value;
}

uint8_t read_dac_data() {
    const uint8_t value = ports().palette[ports().dac_read_index][ports().dac_read_component];
    if (++ports().dac_read_component == 3) {
        ports().dac_read_component = 0;
        ++ports().dac_read_index;
    }
    return value;
}

void write_dac_data(uint8_t value) {
    ports().palette[ports().dac_write_index][ports().dac_write_component] = uint8_t(value & 0x3F);
    if (++ports().dac_write_component == 3) {
        ports().dac_write_component = 0;
        ++ports().dac_write_index;
    }
}

// Display enable and vertical retrace change at every read, so that a
// ROM waiting for either edge sees it at once.
uint8_t read_input_status() {
    ports().attribute_expects_index = true;
    ports().input_status ^= 0x09;
    return ports().input_status;
}

uint8_t read_vga_byte(uint16_t port) {
    switch (port) {
        case 0x3C0: return ports().attribute_index;
        case 0x3C1: return ports().attribute[ports().attribute_index & 0x1F];
        case 0x3C2: return 0x00;
        case 0x3C3: return ports().subsystem_enable;
        case 0x3C4: return ports().sequencer.index;
        case 0x3C5: return ports().sequencer.values[ports().sequencer.index];
        case 0x3C6: return ports().pel_mask;
        case 0x3C7: return ports().dac_reading ? 0x03 : 0x00;
        case 0x3C8: return ports().dac_write_index;
        case 0x3C9: return read_dac_data();
        case 0x3CA: return ports().feature_control;
        case 0x3CC: return ports().misc_output;
        case 0x3CE: return ports().graphics.index;
        case 0x3CF: return ports().graphics.values[ports().graphics.index];
        case 0x3B4:
        case 0x3D4: return ports().crtc.index;
        case 0x3B5:
        case 0x3D5: return ports().crtc.values[ports().crtc.index];
        case 0x3BA:
        case 0x3DA: return read_input_status();
        default: return 0xFF;
    }
}

void write_vga_byte(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C0:
            if (ports().attribute_expects_index) ports().attribute_index = uint8_t(value & 0x3F);
            else ports().attribute[ports().attribute_index & 0x1F] = value;
            ports().attribute_expects_index = !ports().attribute_expects_index;
            break;
        case 0x3C2: ports().misc_output = value; break;
        case 0x3C3: ports().subsystem_enable = value; break;
        case 0x3C4: ports().sequencer.index = value; break;
        case 0x3C5: ports().sequencer.values[ports().sequencer.index] = value; break;
        case 0x3C6: ports().pel_mask = value; break;
        case 0x3C7:
            ports().dac_read_index = value;
            ports().dac_read_component = 0;
            ports().dac_reading = true;
            break;
        case 0x3C8:
            ports().dac_write_index = value;
            ports().dac_write_component = 0;
            ports().dac_reading = false;
            break;
        case 0x3C9: write_dac_data(value); break;
        case 0x3CE: ports().graphics.index = value; break;
        case 0x3CF: ports().graphics.values[ports().graphics.index] = value; break;
        case 0x3B4:
        case 0x3D4: ports().crtc.index = value; break;
        case 0x3B5:
        case 0x3D5: ports().crtc.values[ports().crtc.index] = value; break;
        case 0x3BA:
        case 0x3DA: ports().feature_control = value; break;
        default: break;  // debug ports and everything else: ignored
    }
}

}  // namespace

uint32_t read_video_port(uint16_t port, unsigned bytes) {
    const uint32_t all_ones = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    if (port == vbe_index_port) return ports().vbe_index & all_ones;
    if (port == vbe_data_port || port == vbe_data_port_alias) return read_vbe_register() & all_ones;
    if (port == pci_address_port && bytes == 4) return ports().pci_address;
    if (port >= pci_data_first && port <= pci_data_last) return all_ones;  // no device
    // The VGA registers are bytes: a wider access reads consecutive ports.
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(read_vga_byte(uint16_t(port + i))) << (8 * i);
    return value;
}

void write_video_port(uint16_t port, uint32_t value, unsigned bytes) {
    if (port == vbe_index_port) { ports().vbe_index = uint16_t(value); return; }
    if (port == vbe_data_port || port == vbe_data_port_alias) { write_vbe_register(uint16_t(value)); return; }
    if (port == pci_address_port) { if (bytes == 4) ports().pci_address = value; return; }
    if (port >= pci_data_first && port <= pci_data_last) return;
    for (unsigned i = 0; i < bytes; ++i) write_vga_byte(uint16_t(port + i), uint8_t(value >> (8 * i)));
}

VideoPortsHandle make_video_ports() {
    VideoPortsHandle registers(new VideoPorts);
    reset(*registers);
    return registers;
}

void reset_video_ports() { reset(ports()); }

VideoPortState video_port_state() {
    VideoPortState state;
    std::memcpy(state.data(), &ports(), sizeof(VideoPorts));
    return state;
}

void set_video_port_state(const VideoPortState& state) { std::memcpy(&ports(), state.data(), sizeof(VideoPorts)); }

}  // namespace pc::firmware
