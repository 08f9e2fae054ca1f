#pragma once
// The colour text screen: its cells are the video memory at B800:0000
// (character, then attribute), its mode, size and cursor live in the BIOS
// data area. What the console layer writes here is mirrored at once onto
// the host terminal when the screen is the terminal.
#include <cstdint>

namespace pc {

struct ScreenSize {
    uint8_t columns = 80;
    uint8_t rows = 25;
};

ScreenSize text_screen_size();

// Rows and columns are 1-based.
void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
uint8_t cell_character(uint8_t row, uint8_t column);
uint8_t cell_attribute(uint8_t row, uint8_t column);

// Rows top+1..bottom move up one row, row top's content is lost, row bottom
// becomes blanks with `attribute`. Rows outside the range do not move.
void scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute);
// Blanks rows top..bottom across the full width.
void clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute);

// The hardware cursor (also kept in the BIOS data area).
void set_hardware_cursor(uint8_t row, uint8_t column);
void hardware_cursor(uint8_t& row, uint8_t& column);
void show_hardware_cursor(bool visible);

// Sends whatever the terminal still needs to show the cells and cursor.
void present_screen();

}  // namespace pc
