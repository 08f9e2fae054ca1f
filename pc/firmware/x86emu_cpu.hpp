#pragma once
// Runs real-mode guest code (a video ROM) on an emulated processor, in the
// stand-in's own memory and through its port model. The emulator's header
// stays inside x86emu_cpu.cpp: it defines macros (u8, R_AX) that would
// clash with everything else.
#include <cstdint>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"

namespace pc::firmware {

enum class GuestStop {
    Returned,     // came back to our return address
    OutOfBudget,  // ran more instructions than it may
    Fault,        // raised a processor exception (invalid opcode, divide error, ...)
    NoEmulator,   // built without the emulator
};

struct GuestRun {
    GuestStop stop = GuestStop::Returned;
    uint64_t instructions = 0;
    uint16_t cs = 0, ip = 0;  // where the guest stood when it stopped
    uint8_t fault = 0;        // the exception number, for GuestStop::Fault
};

// False when the stand-in was built without the emulator.
bool guest_emulator_built();

// A far call to segment:offset with `registers`; on return `registers`
// holds what the guest left (left unchanged unless it returned).
GuestRun call_guest_far(uint16_t segment, uint16_t offset, CpuRegisters& registers, uint64_t budget);

// What the INT instruction does once it has read the vector: flags and
// return address pushed, then on at `handler`.
//
// The INTs that guest code raises go through the vector table, and the
// stand-in's trap stubs (pc/interrupts.hpp) run natively wherever guest
// code reaches them, by INT or by a far call that chains to an old vector.
GuestRun call_guest_interrupt(FarPointer handler, CpuRegisters& registers, uint64_t budget);

// Instructions emulated since start, over every call.
uint64_t guest_instructions_total();

}  // namespace pc::firmware
