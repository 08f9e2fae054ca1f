#pragma once
// The end of a program's run: DOS's terminate functions, the program's
// data segment running full, or guest code keeping the run from ending.
// Whoever runs the program chooses how a run ends: unwound to it as
// ProgramEnd, with the exit code (a test, which goes on after the run), or
// the process ending there and then, once the machine has given back what
// it holds (the process entry, which would only unwind to exit).
#include <string>

namespace pc {

struct ProgramEnd {
    int exit_code = 0;
};

enum class RunEnding {
    Unwind,      // throw ProgramEnd
    EndProcess,  // give the terminal back, write the snapshot, exit
};

// What ends the program; the machine does, as its run ending says.
// `report`, when not empty, is a line for standard error, written once the
// terminal is given back, so that it stands below what the screen showed.
class ProgramEnder {
public:
    [[noreturn]] virtual void end_program(int exit_code, const std::string& report) = 0;
    // Ends a run the machine cannot carry on, `why` told on standard
    // error behind the program's name; exit code 2.
    [[noreturn]] virtual void stop_run(const std::string& why) = 0;

protected:
    ~ProgramEnder() = default;
};

}  // namespace pc
