#pragma once
// The points between the writes of an attribute change. The test binaries
// are built with Q7_CHANGE_STEPS and stop a change at one of them, as a
// crash or a signal would; the programs have no such points.
namespace pc::dos {

enum class ChangeStep { Locked, WriteBitLent, RecordWritten, ModeWritten };

#ifdef Q7_CHANGE_STEPS
void change_step_reached(ChangeStep step);  // defined by the test binaries
#define Q7_CHANGE_STEP(step) ::pc::dos::change_step_reached(::pc::dos::ChangeStep::step)
#else
#define Q7_CHANGE_STEP(step) ((void)0)
#endif

}  // namespace pc::dos
