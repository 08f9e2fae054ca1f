#pragma once
// DOS: interrupt 21h and the program-ending interrupt 20h.
#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::dos {

void start_dos(const MachineDescription& description);
void dos_interrupt(CpuRegisters& registers);
void terminate_interrupt(CpuRegisters& registers);

}  // namespace pc::dos
