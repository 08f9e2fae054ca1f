#pragma once
// The test binaries' side of the points between a change's writes
// (pc/dos/change_steps.hpp): a test arms one step with a signal, which
// the process sends itself when a change reaches that step. SIGKILL stops
// the change there as kill -9 or a crash would.
#include <optional>

#include "pc/dos/change_steps.hpp"

namespace q7test {

struct StopAt {
    pc::dos::ChangeStep step;
    int signal;
};

// Arms (or, with nothing, disarms) the one step of this process.
void stop_changes_at(std::optional<StopAt> stop);

}  // namespace q7test
