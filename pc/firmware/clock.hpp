#pragma once
// The time-of-day firmware: interrupt 1Ah over the battery-backed clock.
#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::firmware {

void start_clock(const MachineDescription& description);
void clock_interrupt(CpuRegisters& registers);

}  // namespace pc::firmware
