#pragma once
// An interrupt handler in guest code (a video ROM's, or code a program or
// a description laid in RAM), run on the emulated processor with what a
// handler must not do to the screen behind the console's back kept in
// check.
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/x86emu_cpu.hpp"

namespace pc::firmware {

// Empty when the run came back; else what went wrong ("stopped after ...
// at CS:IP", "processor exception 06h at CS:IP").
std::string describe_guest_stop(const GuestRun& run, uint64_t budget);

// Enters `handler` as the INT instruction would. On return the registers
// hold what the handler left and every screen cell it changed is in video
// memory; a handler that does not come back leaves registers and screen
// as they were, and its stop is described in the result.
std::string run_guest_interrupt_handler(GuestCpu& cpu, FarPointer handler, CpuRegisters& registers);

}  // namespace pc::firmware
