#pragma once
// What every program supplies to the shared entry: its name for the error
// report (module_name, declared in console.hpp) and its steps.
#include "common/console.hpp"

// The program's straight sequence of steps. It ends the run itself through
// end_program or raise_error; returning from it ends the run as
// end_program does.
void program_main();
