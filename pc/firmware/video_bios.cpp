#include "pc/firmware/video_bios.hpp"

namespace pc::firmware {

void start_video_bios(const MachineDescription&) {}

// Firmware without video services: the registers come back unchanged.
void video_interrupt(CpuRegisters&) {}

}  // namespace pc::firmware
