#include "common/door.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

// The one handle of the programs' runtime: set by the runner (or a test)
// for one run.
ProgramDoor* open_door = nullptr;

}  // namespace

OpenDoor::OpenDoor(pc::Machine& machine, ConsoleLayer& console)
    : door_{machine.interrupts(), machine.memory(), machine.display(), machine, console} {
    if (open_door) {
        std::fputs("a second program door was opened while one is open\n", stderr);
        std::abort();
    }
    open_door = &door_;
}

OpenDoor::~OpenDoor() { open_door = nullptr; }

ProgramDoor& door() {
    if (!open_door) {
        std::fputs("the program reached for its machine before it was powered on\n", stderr);
        std::abort();
    }
    return *open_door;
}
