#pragma once
// The I/O ports a VGA ROM talks to: the VBE register interface at
// 1CEh/1CFh, the VGA register files at 3C0h..3DAh, PCI configuration
// (no device there) and the firmware debug ports. Every other port reads
// as all ones and ignores writes.
#include <cstdint>

namespace pc::firmware {

constexpr uint16_t vbe_video_memory_64k = 256;  // 16 MiB

// `bytes` is 1, 2 or 4.
uint32_t read_video_port(uint16_t port, unsigned bytes);
void write_video_port(uint16_t port, uint32_t value, unsigned bytes);

// Back to the state at power-on.
void reset_video_ports();

}  // namespace pc::firmware
