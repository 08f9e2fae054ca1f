#pragma once
// What the console layer keeps from one operation to the next, for one
// run. Whoever runs a program owns it, beside the machine, and hands it to
// the layer through the programs' door (common/door.hpp).
#include <cstdint>
#include <string>

#include "common/console.hpp"
#include "common/memory.hpp"

struct ConsoleLayer {
    ConsoleState state;
    bool screen_used = false;
    // What the console hands DOS lives in the program's data segment.
    DataBlock stream_buffer;
    DataBlock quiet_break_handler;  // one IRET: Ctrl+C does nothing
    int16_t saved_break_check = 0;
    int16_t saved_break_vector_offset = 0, saved_break_vector_segment = 0;
    // Bytes bound for the redirected stream: held up to a line end, and
    // sent before any call through the gateway (a key read, a report on
    // standard error, the program's end), so their order is as printed.
    std::string stream_pending;
    std::string stream_sending;  // the lines going out, while the stream holds nothing
};

// Sends what the redirected stream holds (the gateway, before each call).
void send_held_stream();
