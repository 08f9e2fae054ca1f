#pragma once
// One run of a program on the stand-in PC: the machine powered on, the
// console layer's state beside it, the console started before the
// program's first statement, the program's steps, and its end, however it
// comes: unwound to here, or the process ended by the machine, as the
// run's options say. The process entry and the build's snapshot recorder
// both run programs this way.
#include <string>
#include <vector>

#include "pc/description/machine_description.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/machine.hpp"

namespace runner {

struct RunOptions {
    pc::MachineOptions machine;  // how the video ROM starts, how the run ends; the name is the program's
    std::string* captured_output = nullptr;         // standard output appended here instead
    pc::firmware::VideoRomCosts* rom_costs = nullptr;  // filled with the ROM's costs at the end
};

// The program's own name for messages, from its module name: "RTCDAY  "
// is rtcday, however it was started.
std::string program_name();

// Returns the exit code the program ended with (end_program, raise_error,
// or its steps returning, which ends as end_program does). The machine is
// torn down before this returns.
int run_program(pc::MachineDescription description, const std::vector<std::string>& arguments, void (*steps)(),
                const RunOptions& options = {});

}  // namespace runner
