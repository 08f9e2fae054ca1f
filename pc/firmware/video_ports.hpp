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

// The registers behind the ports: one set per machine, which holds it.
struct VideoPorts;
struct VideoPortsDeleter {
    void operator()(VideoPorts* ports) const;
};
using VideoPortsHandle = std::unique_ptr<VideoPorts, VideoPortsDeleter>;
// A set in its power-on state.
VideoPortsHandle make_video_ports();

// The ports of the machine that is on.

constexpr uint16_t vbe_video_memory_64k = 256;  // 16 MiB

// `bytes` is 1, 2 or 4.
uint32_t read_video_port(uint16_t port, unsigned bytes);
void write_video_port(uint16_t port, uint32_t value, unsigned bytes);

// Back to the state at power-on.
void reset_video_ports();

// Every register of the model as bytes: what a power-on snapshot saves
// and puts back.
constexpr size_t video_port_state_size = 1612;
using VideoPortState = std::array<uint8_t, video_port_state_size>;
VideoPortState video_port_state();
void set_video_port_state(const VideoPortState& state);

}  // namespace pc::firmware
