/*
 * Runs the steps on a new machine until a thrown ProgramEnd gives the exit code.
 */
#include "pc/host/program_run.hpp"

#include "common/console.hpp"
#include "pc/machine.hpp"

namespace pc {

int run_program(MachineDescription description, const std::vector<std::string>& arguments, void (*steps)()) {
    try {
        // Local to the try block, so unwinding destroys it before the handler returns.
        Machine machine(std::move(description), arguments);
        start_console();
        steps();
        end_program();
    } catch (const ProgramEnd& end) {
        return end.exit_code;
    }
}

}  // namespace pc
