/*
 * Builds a machine and its console, runs the program's steps between start_console and
 * end_program, and turns a pc::ProgramEnd thrown at any depth into the returned exit code.
 */
#include "runner/program_run.hpp"

#include "common/console.hpp"
#include "common/console_layer.hpp"
#include "common/door.hpp"
#include "pc/dos/console_device.hpp"

namespace runner {

namespace {

// Copies the ROM's costs out as the run ends, however it ends.
struct CostsCopied {
    pc::Machine& machine;
    pc::firmware::VideoRomCosts* into;
    ~CostsCopied() {
        if (into) *into = machine.firmware().video().rom_costs();
    }
};

}  // namespace

int run_program(pc::MachineDescription description, const std::vector<std::string>& arguments, void (*steps)(),
                const RunOptions& options) {
    try {
        pc::Machine machine(std::move(description), arguments, options.machine);
        // Declared after the machine, so it is destroyed first and can still read the costs during
        // unwinding.
        const CostsCopied costs{machine, options.rom_costs};
        if (options.captured_output) machine.console_device().capture_host_output(options.captured_output);
        ConsoleLayer console;
        const OpenDoor door(machine, console);
        start_console();
        steps();
        // Reached when the steps return by themselves.
        end_program();
    } catch (const pc::ProgramEnd& end) {
        return end.exit_code;
    }
}

}  // namespace runner
