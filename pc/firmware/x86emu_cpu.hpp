#pragma once
// Runs real-mode guest code (a video ROM) on an emulated processor, in the
// stand-in's own memory and through its port model. The emulator's header
// stays inside x86emu_cpu.cpp: it defines macros (u8, R_AX) that would
// clash with everything else.
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/video_ports.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

enum class GuestStop {
    Returned,     // came back to our return address
    OutOfBudget,  // ran more instructions than it may
    RunSpent,     // the run's guest work was spent before it returned
    Fault,        // raised a processor exception (invalid opcode, divide error, ...)
    TooDeep,      // reached the stand-in's services from guest code they had called, too often over
    NoEmulator,   // built without the emulator
};

// What one call into guest code may spend (instructions and memory and
// port accesses) before it counts as hung: several times what a VGA ROM's
// whole start takes. A ROM's start and calls, and a handler laid in RAM,
// all get it.
constexpr uint64_t guest_call_budget = 2'000'000;

// What guest code may spend in one run of a program, all its calls
// together, nested or not, in steps: every instruction, every memory and
// port access (so every repetition of a REP), every entry into guest code
// (guest_entry_cost), every service of the stand-in it asks for itself
// (guest_service_cost) and the work DOS does for it (a byte moved, an
// entry compared). Well under 10 s of this machine's work; far above
// what a ROM's start and a program's calls of it take (under 300,000).
constexpr uint64_t guest_work_per_run = 50'000'000;

// What entering guest code costs the host (registers set, the emulator
// started and stopped): a handler that does nothing still makes each of
// the program's requests through it cost that much, so that no stream of
// cheap requests outlasts the run's work, while a handler that passes
// them on still serves some 250,000 files' worth of ATRSET's.
constexpr uint64_t guest_entry_cost = 50;

// What a service of the stand-in that guest code asks for itself costs
// the host, as a call into Linux does (the program's own request, passed
// on to it, is the program's).
constexpr uint64_t guest_service_cost = 400;

// How deep native services and the guest code they call may nest inside
// one another (a ROM whose handler chains back to the firmware's entry
// that calls that handler would otherwise go round until the host's stack
// ran out).
constexpr int guest_nesting_limit = 16;

struct GuestRun {
    GuestStop stop = GuestStop::Returned;
    uint64_t instructions = 0;
    uint16_t cs = 0, ip = 0;  // where the guest stood when it stopped
    uint8_t fault = 0;        // the exception number, for GuestStop::Fault
    int native_services = 0;  // trap stubs the guest reached, run natively
};

// False when the stand-in was built without the emulator.
bool guest_emulator_built();

// What one guest run took from memory and changed there, one entry per
// address of the MiB: the guest's inputs are the bytes it read before it
// wrote them itself, with the value it saw; a write that ROM ignored
// changes nothing and is no write. Native services that the guest reaches
// are not traced: a run with any (GuestRun::native_services) has a log
// that tells only part of what happened.
struct GuestAccessLog {
    static constexpr uint8_t input = 1, written = 2;
    std::vector<uint8_t> flags = std::vector<uint8_t>(memory_size);
    std::vector<uint8_t> input_values = std::vector<uint8_t>(memory_size);
};

// Where guest code reaches the stand-in's own services: the trap stubs at
// their entry points, whose services run natively.
class TrapStubs {
public:
    virtual bool stub_at(uint32_t linear) const = 0;
    // Runs the service of the stub at `linear`, registers in and out.
    virtual void run_stub(uint32_t linear, CpuRegisters& registers) = 0;
    // Guest code at `from` raises interrupt `number` with `registers`;
    // the handler its vector names runs next, on the emulated processor.
    virtual void before_guest_interrupt(uint8_t number, FarPointer from, const CpuRegisters& registers) = 0;

protected:
    ~TrapStubs() = default;
};

// The emulated processor of one machine, over its memory and ports. The
// INTs that guest code raises go through the vector table, and the trap
// stubs run natively wherever guest code reaches them, by INT or by a far
// call that chains to an old vector.
class GuestCpu {
public:
    GuestCpu(Memory& memory, VideoPorts& ports, TrapStubs& stubs);
    ~GuestCpu();
    GuestCpu(const GuestCpu&) = delete;
    GuestCpu& operator=(const GuestCpu&) = delete;

    // A far call to segment:offset with `registers`; on return `registers`
    // holds what the guest left (left unchanged unless it returned). With a
    // log, every memory access of the run is noted in it.
    GuestRun call_far(uint16_t segment, uint16_t offset, CpuRegisters& registers, uint64_t budget,
                      GuestAccessLog* log = nullptr);

    // What the INT instruction does once it has read the vector: flags and
    // return address pushed, then on at `handler`.
    GuestRun call_interrupt(FarPointer handler, CpuRegisters& registers, uint64_t budget,
                            GuestAccessLog* log = nullptr);

    // What it works in.
    Memory& memory();
    VideoPorts& ports();

    // Instructions emulated since start, over every call.
    uint64_t instructions_total() const;

    // The run's guest work spent so far (see guest_work_per_run); every
    // call made from now on stops once it reaches the whole.
    uint64_t work_spent() const;
    // Work a native service does for guest code (bytes DOS moves on its
    // request): charged to the guest call it serves, or to the run.
    void spend_for_guest(uint64_t steps);

    // True while a native service runs for guest code that reached a trap
    // stub: a guest call made now runs on below that code's stack.
    bool code_waiting() const;

    struct Workings;

private:
    std::unique_ptr<Workings> workings_;
};

}  // namespace pc::firmware
