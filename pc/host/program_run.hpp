#pragma once
// One run of a program on the stand-in PC: the machine powered on, the
// console started before the program's first statement, the program's
// steps, and its end, however it comes, unwound to here.
#include <string>
#include <vector>

#include "pc/description/machine_description.hpp"

namespace pc {

// Returns the exit code the program ended with (end_program, raise_error,
// or its steps returning, which ends as end_program does). The machine is
// torn down before this returns.
int run_program(MachineDescription description, const std::vector<std::string>& arguments, void (*steps)());

}  // namespace pc
