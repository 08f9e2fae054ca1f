#pragma once
// Software interrupts: the processor side of the gateway. The number picks
// the service (firmware or DOS); a function a service does not know
// answers as firmware without it: the registers come back unchanged.
#include "pc/cpu_registers.hpp"

namespace pc {

void raise_interrupt(uint8_t number, CpuRegisters& registers);

}  // namespace pc
