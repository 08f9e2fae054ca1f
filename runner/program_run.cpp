/*
 * Builds a machine for a single run, with the console state and door on top of it, then starts the
 * console and runs the steps. A pc::ProgramEnd thrown along the way unwinds these in reverse
 * order, and its exit code becomes the result.
 */
#include "runner/program_run.hpp"

#include <cctype>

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

std::string program_name() {
    std::string name(module_name, 8);
    // "RTCDAY  " has its last non-blank at 5, so erasing starts at 6; for all blanks, npos + 1
    // wraps to 0 and empties the name.
    name.erase(name.find_last_not_of(' ') + 1);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int run_program(pc::MachineDescription description, const std::vector<std::string>& arguments, void (*steps)(),
                const RunOptions& options) {
    try {
        pc::MachineOptions machine_options = options.machine;
        machine_options.program_name = program_name();
        pc::Machine machine(std::move(description), arguments, machine_options);
        // Declared after the machine so that it is destroyed first, while the firmware it reads
        // still exists.
        const CostsCopied costs{machine, options.rom_costs};
        if (options.captured_output) machine.console_device().capture_host_output(options.captured_output);
        ConsoleLayer console;
        const OpenDoor door(machine, console);
        start_console();
        steps();
        end_program();
    } catch (const pc::ProgramEnd& end) {
        return end.exit_code;
    }
}

}  // namespace runner
