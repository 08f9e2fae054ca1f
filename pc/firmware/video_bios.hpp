#pragma once
// The video firmware: interrupt 10h.
#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::firmware {

// Called once by power_on, after the memory map and the screen are set up.
void start_video_bios(const MachineDescription& description);

void video_interrupt(CpuRegisters& registers);

// True when a video ROM image answers interrupt 10h (it must be powered
// on); false when the modelled firmware does.
bool video_rom_answers();

}  // namespace pc::firmware
