#include "support/change_steps.hpp"

#include <signal.h>
#include <unistd.h>

namespace {

// The armed step of this test process; a child a test forks arms its own.
std::optional<q7test::StopAt> armed;

}  // namespace

namespace q7test {

void stop_changes_at(std::optional<StopAt> stop) { armed = stop; }

}  // namespace q7test

namespace pc::dos {

void change_step_reached(ChangeStep step) {
    if (armed && armed->step == step) kill(getpid(), armed->signal);
}

}  // namespace pc::dos
