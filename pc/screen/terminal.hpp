#pragma once
// The host's terminal as the PC's text screen: raw modes while a program
// runs, cells written through as they change, and the terminal put back
// as it was when the run ends, however it ends.
#include <cstdint>
#include <optional>

namespace pc::terminal {

struct TerminalGeometry {
    int columns = 80;
    int rows = 25;
    // 1-based position the terminal reported; empty when it did not answer.
    std::optional<int> cursor_row, cursor_column;
};

// Opens the controlling terminal, saves its modes and switches echo, line
// editing and signal keys off. Empty when there is no controlling terminal.
std::optional<TerminalGeometry> open_terminal();
bool is_open();

void write_cell(int row, int column, uint8_t character, uint8_t attribute);
void scroll_region_up(int top, int bottom);
void clear_row(int row, uint8_t attribute);
void place_cursor(int row, int column);
void show_cursor(bool visible);
void flush();

// Keys typed on the terminal: whether one is waiting, and the next one
// (waiting for it when `wait` is set). Empty when none.
bool key_waiting();
std::optional<uint8_t> read_key(bool wait);

// Puts modes, scroll region, colours and cursor back; the cursor goes to
// the given 1-based position. Safe to call more than once.
void close_terminal(int row, int column);

}  // namespace pc::terminal
