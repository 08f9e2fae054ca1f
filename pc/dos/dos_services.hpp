#pragma once
// DOS: interrupt 21h and the program-ending interrupt 20h.
#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/firmware/entry_points.hpp"

namespace pc::dos {

// What DOS itself keeps during a run; the machine holds it.
struct DosState {
    bool break_check = true;             // the extended Ctrl+C check
    firmware::FarPointer break_handler;  // vector 23h as DOS set it up
};

// DOS at start, over the vector table the firmware and DOS laid.
DosState start_dos();
void dos_interrupt(CpuRegisters& registers);
void terminate_interrupt(CpuRegisters& registers);

}  // namespace pc::dos
