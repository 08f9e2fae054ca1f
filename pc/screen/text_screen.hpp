#pragma once
// The colour text screen. Its whole state is in the PC's memory: the cells
// at B800:0000 (character, then attribute), mode, size, cursor position
// and cursor shape in the BIOS data area. Whoever writes the screen (the
// console layer, DOS's teletype, a video ROM) writes there; the display
// shows what is there. The changes below are the display's own means
// (pc/screen/display.hpp): other native code writes through the display,
// which tells the terminal.
#include <cstdint>

#include "pc/description/machine_description.hpp"

namespace pc {

struct ScreenSize {
    uint8_t columns = 80;
    uint8_t rows = 25;
};

// The mode, size, cursor and cells of a screen at power-on.
void lay_text_screen(const ScreenDescription& screen);

ScreenSize text_screen_size();

// Rows and columns are 1-based.
uint8_t cell_character(uint8_t row, uint8_t column);
uint8_t cell_attribute(uint8_t row, uint8_t column);

// The hardware cursor: page 0's position in the BIOS data area, and its
// shape there (a start line with bit 5 set hides it, as on a VGA).
void hardware_cursor(uint8_t& row, uint8_t& column);
bool hardware_cursor_visible();

// The display's means of change. Cells outside the screen are ignored.
void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
// Rows top+1..bottom move up one row, row top's content is lost, row bottom
// becomes blanks with `attribute`. Rows outside the range do not move.
void move_rows_up(uint8_t top, uint8_t bottom, uint8_t attribute);
// Blanks rows top..bottom across the full width.
void blank_rows(uint8_t top, uint8_t bottom, uint8_t attribute);
void set_hardware_cursor(uint8_t row, uint8_t column);
void show_hardware_cursor(bool visible);

}  // namespace pc
