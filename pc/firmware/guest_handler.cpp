/*
 * Runs a guest interrupt handler under an instruction budget and turns the way it stopped into
 * success or a readable reason. The screen is saved before the call and put back only on failure,
 * so a handler cut off midway leaves no half-drawn output.
 */
#include "pc/firmware/guest_handler.hpp"

#include "pc/firmware/video_screen_guard.hpp"
#include "pc/hex.hpp"

namespace pc::firmware {

namespace {

std::string what_stopped(const GuestRun& run) {
    const std::string where = " at " + hex(run.cs, 4) + ":" + hex(run.ip, 4);
    switch (run.stop) {
        // Listed so that the switch names this value too; outcome_of filters it out beforehand,
        // and it would otherwise fall to the plain text at the end.
        case GuestStop::Returned: break;
        case GuestStop::OutOfBudget:
            return "stopped after " + std::to_string(guest_call_budget) +
                   " instructions and accesses without returning" + where;
        case GuestStop::RunSpent: return "stopped when the run's guest work was spent" + where;
        case GuestStop::Fault: return "processor exception " + hex(run.fault, 2) + "h" + where;
        case GuestStop::TooDeep:
            return "called the firmware from code it had called, more than " + std::to_string(guest_nesting_limit) +
                   " deep" + where;
        case GuestStop::NoEmulator: return "no x86 emulator in this build";
    }
    return "stopped";
}

}  // namespace

GuestOutcome outcome_of(const GuestRun& run) {
    if (run.stop == GuestStop::Returned) return GuestOutcome::success();
    return GuestOutcome::failure(what_stopped(run));
}

GuestOutcome run_guest_interrupt_handler(GuestCpu& cpu, FarPointer handler, CpuRegisters& registers) {
    // Must come before the call, since the handler may change the screen while it runs. Only the
    // screen is restored here; keeping the registers on failure rests with call_interrupt.
    const ScreenState before = save_screen_state(cpu.memory());
    const GuestOutcome outcome = outcome_of(cpu.call_interrupt(handler, registers, guest_call_budget));
    // What the handler wrote to the screen stays there for the display to
    // show; a handler that did not come back leaves the screen as it was.
    if (!outcome.ok()) restore_screen_state(cpu.memory(), before);
    return outcome;
}

}  // namespace pc::firmware
