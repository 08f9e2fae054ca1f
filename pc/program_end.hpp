#pragma once
// The end of a program's run: DOS's terminate functions throw it, and it
// unwinds to whoever runs the program (the process entry, or a test),
// which gets the exit code without the process ending.
namespace pc {

struct ProgramEnd {
    int exit_code = 0;
};

}  // namespace pc
