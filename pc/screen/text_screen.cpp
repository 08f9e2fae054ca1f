#include "pc/screen/text_screen.hpp"

#include <algorithm>
#include <vector>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/screen_setup.hpp"
#include "pc/screen/terminal.hpp"

namespace pc {

namespace {

ScreenSize size;
uint8_t cursor_row = 1, cursor_column = 1;
bool cursor_visible = true;
bool on_terminal = false;

// BIOS data area fields of the video firmware.
constexpr uint16_t bda_video_mode = 0x49;
constexpr uint16_t bda_columns = 0x4A;
constexpr uint16_t bda_page_size = 0x4C;
constexpr uint16_t bda_page_start = 0x4E;
constexpr uint16_t bda_cursor_positions = 0x50;
constexpr uint16_t bda_cursor_shape = 0x60;
constexpr uint16_t bda_active_page = 0x62;
constexpr uint16_t bda_crtc_port = 0x63;
constexpr uint16_t bda_mode_control = 0x65;
constexpr uint16_t bda_rows_minus_one = 0x84;
constexpr uint16_t bda_character_height = 0x85;
constexpr uint16_t bda_ega_misc = 0x87;
constexpr uint16_t bda_ega_switches = 0x88;
constexpr uint16_t bda_vga_flags = 0x89;

uint16_t cell_offset(uint8_t row, uint8_t column) {
    return uint16_t(((row - 1) * size.columns + (column - 1)) * 2);
}

void write_cell_memory(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
    const uint16_t at = cell_offset(row, column);
    write_byte(layout::text_screen_segment, at, character);
    write_byte(layout::text_screen_segment, uint16_t(at + 1), attribute);
}

void record_cursor_in_bios_data() {
    write_byte(layout::bios_data_segment, bda_cursor_positions, uint8_t(cursor_column - 1));
    write_byte(layout::bios_data_segment, bda_cursor_positions + 1, uint8_t(cursor_row - 1));
}

void record_mode_in_bios_data() {
    const uint16_t bda = layout::bios_data_segment;
    write_byte(bda, bda_video_mode, size.columns == 40 ? 0x01 : 0x03);
    write_word(bda, bda_columns, size.columns);
    uint16_t page = uint16_t(size.columns * size.rows * 2);
    if (size.rows == 25) page = size.columns == 40 ? 0x0800 : 0x1000;
    else page = uint16_t((page + 0xFF) & ~0xFF);
    write_word(bda, bda_page_size, page);
    write_word(bda, bda_page_start, 0);
    for (uint16_t p = 0; p < 16; ++p) write_byte(bda, uint16_t(bda_cursor_positions + p), 0);
    write_word(bda, bda_cursor_shape, 0x0607);
    write_byte(bda, bda_active_page, 0);
    write_word(bda, bda_crtc_port, 0x03D4);
    write_byte(bda, bda_mode_control, size.columns == 40 ? 0x28 : 0x29);
    write_byte(bda, bda_rows_minus_one, uint8_t(size.rows - 1));
    write_word(bda, bda_character_height, 16);
    write_byte(bda, bda_ega_misc, 0x60);
    write_byte(bda, bda_ega_switches, 0x09);
    write_byte(bda, bda_vga_flags, 0x11);
    record_cursor_in_bios_data();
}

}  // namespace

ScreenSize text_screen_size() { return size; }

void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
    if (row < 1 || row > size.rows || column < 1 || column > size.columns) return;
    write_cell_memory(row, column, character, attribute);
    if (on_terminal) terminal::write_cell(row, column, character, attribute);
}

uint8_t cell_character(uint8_t row, uint8_t column) {
    return read_byte(layout::text_screen_segment, cell_offset(row, column));
}

uint8_t cell_attribute(uint8_t row, uint8_t column) {
    return read_byte(layout::text_screen_segment, uint16_t(cell_offset(row, column) + 1));
}

void scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute) {
    bottom = std::min(bottom, size.rows);
    if (top < 1 || top > bottom) return;
    for (uint8_t row = top; row < bottom; ++row)
        for (uint8_t column = 1; column <= size.columns; ++column)
            write_cell_memory(row, column, cell_character(uint8_t(row + 1), column),
                              cell_attribute(uint8_t(row + 1), column));
    for (uint8_t column = 1; column <= size.columns; ++column) write_cell_memory(bottom, column, ' ', attribute);
    if (on_terminal) {
        if (top == bottom) terminal::clear_row(bottom, attribute);
        else terminal::scroll_region_up(top, bottom);
    }
}

void clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute) {
    bottom = std::min(bottom, size.rows);
    for (uint8_t row = top; row >= 1 && row <= bottom; ++row) {
        for (uint8_t column = 1; column <= size.columns; ++column) write_cell_memory(row, column, ' ', attribute);
        if (on_terminal) terminal::clear_row(row, attribute);
    }
}

void set_hardware_cursor(uint8_t row, uint8_t column) {
    cursor_row = std::clamp<uint8_t>(row, 1, size.rows);
    cursor_column = std::clamp<uint8_t>(column, 1, size.columns);
    record_cursor_in_bios_data();
    if (on_terminal) terminal::place_cursor(cursor_row, cursor_column);
}

void hardware_cursor(uint8_t& row, uint8_t& column) {
    row = cursor_row;
    column = cursor_column;
}

void show_hardware_cursor(bool visible) {
    if (visible == cursor_visible) return;
    cursor_visible = visible;
    if (on_terminal) terminal::show_cursor(visible);
}

void present_screen() {
    if (!on_terminal) return;
    if (cursor_visible) terminal::place_cursor(cursor_row, cursor_column);
    terminal::flush();
}

void start_text_screen(const MachineDescription& description) {
    on_terminal = false;
    cursor_visible = true;
    ScreenDescription screen;  // 80 x 25, cursor at row 1, column 1
    if (description.screen) {
        screen = *description.screen;
    } else if (auto geometry = terminal::open_terminal()) {
        on_terminal = true;
        screen.columns = geometry->columns >= 80 ? 80 : 40;
        const int most_rows = std::min(255, int(layout::text_screen_bytes / (2 * screen.columns)));
        screen.rows = std::clamp(geometry->rows, 2, most_rows);
        // Without an answer, the cursor is taken to stand on the last row,
        // where a shell prompt usually is.
        screen.cursor_row = std::min(geometry->cursor_row.value_or(screen.rows), screen.rows);
        screen.cursor_column = geometry->cursor_row ? std::min(*geometry->cursor_column, screen.columns) : 1;
    }
    size.columns = uint8_t(screen.columns);
    size.rows = uint8_t(screen.rows);
    // Blank cells in light grey, laid in one piece: the whole text memory.
    static const std::vector<uint8_t> blank_cells = [] {
        std::vector<uint8_t> cells(layout::text_screen_bytes);
        for (size_t at = 0; at < cells.size(); at += 2) {
            cells[at] = ' ';
            cells[at + 1] = 0x07;
        }
        return cells;
    }();
    load_bytes(linear_address(layout::text_screen_segment, 0), blank_cells);
    for (size_t row = 0; row < screen.lines.size(); ++row)
        for (size_t column = 0; column < screen.lines[row].size(); ++column)
            write_cell_memory(uint8_t(row + 1), uint8_t(column + 1), uint8_t(screen.lines[row][column]), 0x07);
    cursor_row = uint8_t(screen.cursor_row);
    cursor_column = uint8_t(screen.cursor_column);
    record_mode_in_bios_data();
}

bool text_screen_on_terminal() { return on_terminal; }

}  // namespace pc
