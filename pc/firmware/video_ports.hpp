#pragma once
// The I/O ports a VGA ROM talks to: the VBE register interface at
// 1CEh/1CFh, the VGA register files at 3C0h..3DAh, PCI configuration
// (no device there) and the firmware debug ports. Every other port reads
// as all ones and ignores writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc::firmware {

constexpr uint16_t vbe_video_memory_64k = 256;  // 16 MiB

// Every register of the model as bytes: what a power-on snapshot saves
// and puts back.
constexpr size_t video_port_state_size = 1612;
using VideoPortState = std::array<uint8_t, video_port_state_size>;

// The registers behind the ports, one set per machine.
class VideoPorts {
public:
    VideoPorts() { reset(); }

    // `bytes` is 1, 2 or 4.
    uint32_t read(uint16_t port, unsigned bytes);
    void write(uint16_t port, uint32_t value, unsigned bytes);

    // Back to the state at power-on.
    void reset();

    VideoPortState state() const;
    void set_state(const VideoPortState& state);

private:
    struct IndexedFile {
        uint8_t index = 0;
        std::array<uint8_t, 256> values{};
    };
    static constexpr size_t vbe_register_count = 0x0B;

    // Wider fields first and no padding anywhere, so that the whole state
    // copies and compares as bytes (a power-on snapshot keeps it that way).
    struct Registers {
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

    uint16_t read_vbe_register() const;
    void write_vbe_register(uint16_t value);
    uint8_t read_dac_data();
    void write_dac_data(uint8_t value);
    uint8_t read_input_status();
    uint8_t read_vga_byte(uint16_t port);
    void write_vga_byte(uint16_t port, uint8_t value);

    Registers registers_;
};

}  // namespace pc::firmware
