#pragma once
// The programs' one way to the machine they run on. A PC program has no
// machine argument either: the gateway, peek_byte and the console layer
// find the running machine, and the console layer's state, here. Whoever
// runs a program opens the door for the run.
#include "common/console_layer.hpp"
#include "pc/machine.hpp"

// The parts of the machine a program reaches, each for what it does.
struct ProgramDoor {
    pc::Interrupts& interrupts;  // the gateway's INT
    pc::Memory& memory;          // peek_byte and the program's data blocks
    pc::Display& display;        // the console layer's screen
    pc::ProgramHost& host;       // the data segment's reservations, the program's end
    ConsoleLayer& console;
};

// The door stays open onto the parts of `machine`, and `console`, for as
// long as this lives; one at a time.
class OpenDoor {
public:
    OpenDoor(pc::Machine& machine, ConsoleLayer& console);
    ~OpenDoor();
    OpenDoor(const OpenDoor&) = delete;
    OpenDoor& operator=(const OpenDoor&) = delete;

private:
    ProgramDoor door_;
};

// The open door. Reaching for it with none open is a fault of the caller.
ProgramDoor& door();
