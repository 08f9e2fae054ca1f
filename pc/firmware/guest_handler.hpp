#pragma once
// An interrupt handler in guest code (a video ROM's, or code a program or
// a description laid in RAM), run on the emulated processor with what a
// handler must not do to the screen behind the console's back kept in
// check.
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/result.hpp"

namespace pc::firmware {

// Whether a run of guest code came back, and if not, what stopped it
// ("stopped after ... at CS:IP", "processor exception 06h at CS:IP").
using GuestOutcome = Result<void, std::string>;
GuestOutcome outcome_of(const GuestRun& run);

// Enters `handler` as the INT instruction would. On return the registers
// hold what the handler left and every screen cell it changed is in video
// memory; a handler that does not come back leaves registers and screen
// as they were.
GuestOutcome run_guest_interrupt_handler(GuestCpu& cpu, FarPointer handler, CpuRegisters& registers);

}  // namespace pc::firmware
