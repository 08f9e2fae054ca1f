#pragma once
// The console layer: every line a program prints goes through here, to the
// text screen or, when standard output is redirected, to the stream.
#include <cstdint>
#include <string>

enum class PrintEnd { NewLine, Stay, NextZone };

// Where an operation was called from, for the address in the error report;
// filled in at the call site by the default arguments below.
struct CodePlace {
    const char* file = "";
    unsigned line = 0;
};
inline CodePlace code_place(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
}

struct ConsoleState {
    uint8_t width = 80;
    uint8_t height = 25;
    uint8_t area_top = 1;
    uint8_t area_bottom = 24;
    uint8_t cursor_row = 1;
    uint8_t cursor_column = 1;
    bool output_redirected = false;
    bool input_redirected = false;
    int stream_column = 1;  // wider than a byte: a long stream line must not wrap the count
    bool scroll_pending = false;
};

// Each program names itself for the error report: upper case, blank-filled
// to 8 characters ("RTCDAY  ").
extern const char module_name[9];

// Sets up the ConsoleState from the display and the standard handles. The
// program entry calls it before the program's first statement.
void start_console();

// The state, for tests that look at the layout rules.
const ConsoleState& console_state();

// " 7" for 7, "-12" for -12: the sign place, then the digits.
std::string number_text(int64_t value);

void print_text(const std::string& text, PrintEnd end);
void print_int(int16_t value, PrintEnd end);
void print_long(int32_t value, PrintEnd end);
void clear_screen();
void move_cursor(int16_t row, int16_t column, CodePlace where = code_place());
[[noreturn]] void end_program();
[[noreturn]] void raise_error(int16_t number, CodePlace where = code_place());
