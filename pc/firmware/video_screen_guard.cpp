#include "pc/firmware/video_screen_guard.hpp"

#include <algorithm>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

struct FieldRange {
    uint16_t first, last;  // offsets in the BIOS data area, inclusive
};
constexpr FieldRange screen_fields[] = {{0x49, 0x66}, {0x84, 0x86}};
constexpr uint16_t cursor_column_field = 0x50;  // page 0; the row follows
constexpr uint16_t cursor_row_field = 0x51;

uint32_t cell_bytes() {
    const ScreenSize size = text_screen_size();
    const uint32_t bytes = uint32_t(size.columns) * size.rows * 2;
    return bytes < layout::text_screen_bytes ? bytes : layout::text_screen_bytes;
}

void show_cursor_change(const ScreenState& before) {
    const uint8_t column = read_byte(layout::bios_data_segment, cursor_column_field);
    const uint8_t row = read_byte(layout::bios_data_segment, cursor_row_field);
    const size_t column_index = cursor_column_field - screen_fields[0].first;
    const size_t row_index = cursor_row_field - screen_fields[0].first;
    if (column != before.bios_fields[column_index] || row != before.bios_fields[row_index])
        set_hardware_cursor(uint8_t(row + 1), uint8_t(column + 1));
}

}  // namespace

ScreenState save_screen_state() {
    ScreenState state;
    const uint32_t bytes = cell_bytes();
    // Video memory is plain RAM with no watch on it: a straight copy will do,
    // and keeps a firmware call cheap.
    const uint8_t* cells = raw_memory() + linear_address(layout::text_screen_segment, 0);
    state.cells.assign(cells, cells + bytes);
    for (const FieldRange& range : screen_fields)
        for (uint16_t at = range.first; at <= range.last; ++at)
            state.bios_fields.push_back(read_byte(layout::bios_data_segment, at));
    return state;
}

void restore_screen_state(const ScreenState& state) {
    for (size_t i = 0; i < state.cells.size(); ++i)
        write_byte(layout::text_screen_segment, uint16_t(i), state.cells[i]);
    size_t next = 0;
    for (const FieldRange& range : screen_fields)
        for (uint16_t at = range.first; at <= range.last && next < state.bios_fields.size(); ++at)
            write_byte(layout::bios_data_segment, at, state.bios_fields[next++]);
}

void show_screen_changes(const ScreenState& before) {
    const ScreenSize size = text_screen_size();
    if (before.cells.size() != cell_bytes()) return;
    const uint8_t* cells = raw_memory() + linear_address(layout::text_screen_segment, 0);
    if (std::equal(before.cells.begin(), before.cells.end(), cells)) {
        show_cursor_change(before);
        return;
    }
    for (uint8_t row = 1; row <= size.rows; ++row) {
        for (uint8_t column = 1; column <= size.columns; ++column) {
            const size_t at = (size_t(row - 1) * size.columns + (column - 1)) * 2;
            const uint8_t character = cell_character(row, column);
            const uint8_t attribute = cell_attribute(row, column);
            if (character != before.cells[at] || attribute != before.cells[at + 1])
                put_cell(row, column, character, attribute);
        }
    }
    show_cursor_change(before);
}

}  // namespace pc::firmware
