#pragma once
// The colour text screen. Its whole state is in the PC's memory: the cells
// at B800:0000 (character, then attribute), mode, size, cursor position
// and cursor shape in the BIOS data area. Whoever writes the screen (the
// console device, DOS's teletype, a video ROM) writes there; the display
// shows what is there.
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

// Rows and columns are 1-based; cells outside the screen are ignored.
void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
uint8_t cell_character(uint8_t row, uint8_t column);
uint8_t cell_attribute(uint8_t row, uint8_t column);

// Rows top+1..bottom move up one row, row top's content is lost, row bottom
// becomes blanks with `attribute`. Rows outside the range do not move.
void scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute);
// Blanks rows top..bottom across the full width.
void clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute);

// The hardware cursor: page 0's position in the BIOS data area, and its
// shape there (a start line with bit 5 set hides it, as on a VGA).
void set_hardware_cursor(uint8_t row, uint8_t column);
void hardware_cursor(uint8_t& row, uint8_t& column);
void show_hardware_cursor(bool visible);
bool hardware_cursor_visible();

}  // namespace pc
