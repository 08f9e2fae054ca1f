#pragma once
// Runs real-mode guest code (a video ROM) on an emulated processor, in the
// stand-in's own memory and through its port model. The emulator's header
// stays inside x86emu_cpu.cpp: it defines macros (u8, R_AX) that would
// clash with everything else.
#include <cstdint>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/memory.hpp"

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

// Software interrupts that guest code raises go through the vector table
// only when the vector points into [start, start + size) (the ROM hooked
// it); any other vector acts as a bare IRET.
void set_guest_interrupt_area(uint32_t start, uint32_t size);

// What one guest run took from memory and changed there, one entry per
// address of the MiB: the guest's inputs are the bytes it read before it
// wrote them itself, with the value it saw; a write that ROM ignored
// changes nothing and is no write.
struct GuestAccessLog {
    static constexpr uint8_t input = 1, written = 2;
    std::vector<uint8_t> flags = std::vector<uint8_t>(memory_size);
    std::vector<uint8_t> input_values = std::vector<uint8_t>(memory_size);
};

// A far call to segment:offset with `registers`; on return `registers`
// holds what the guest left (left unchanged unless it returned). With a
// log, every memory access of the run is noted in it.
GuestRun call_guest_far(uint16_t segment, uint16_t offset, CpuRegisters& registers, uint64_t budget,
                        GuestAccessLog* log = nullptr);

// What the INT instruction does: flags, return address, the vector's
// handler from the vector table.
GuestRun call_guest_interrupt(uint8_t number, CpuRegisters& registers, uint64_t budget,
                              GuestAccessLog* log = nullptr);

// Instructions emulated since start, over every call.
uint64_t guest_instructions_total();

}  // namespace pc::firmware
