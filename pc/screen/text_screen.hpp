#pragma once
// The colour text screen. Its whole state is in the PC's memory: the cells
// at B800:0000 (character, then attribute), mode, size, cursor position
// and cursor shape in the BIOS data area. Whoever writes the screen (the
// console layer, DOS's teletype, a video ROM) writes there; the display
// shows what is there. The changes below are the display's own means
// (pc/screen/display.hpp): other native code writes through the display,
// which tells the terminal.
#include <cstdint>
#include <string_view>

#include "pc/description/machine_description.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc {

struct ScreenSize {
    uint8_t columns = 80;
    uint8_t rows = 25;
};

// The screen as it stands in one machine's memory; a view, cheap to make.
class TextScreen {
public:
    explicit TextScreen(Memory& memory) : memory_(&memory) {}

    // The mode, size, cursor and cells of a screen at power-on.
    void lay(const ScreenDescription& screen);

    // Asked at every change of a cell: inline.
    ScreenSize size() const {
        ScreenSize size;
        size.columns = bda_byte(layout::bda::columns) == 40 ? 40 : 80;
        // As many rows as the text memory holds, 255 at most.
        const int most_rows = size.columns == 40 ? most_rows_at_40 : most_rows_at_80;
        const int rows = bda_byte(layout::bda::rows_minus_one) + 1;
        size.rows = uint8_t(rows < most_rows ? rows : most_rows);
        return size;
    }

    // Rows and columns are 1-based.
    uint8_t cell_character(uint8_t row, uint8_t column) const;
    uint8_t cell_attribute(uint8_t row, uint8_t column) const;
    // Row `row`'s cells, character then attribute, `size().columns` of them.
    const uint8_t* row_cells(uint8_t row) const;

    // The hardware cursor: page 0's position in the BIOS data area, and its
    // shape there (a start line with bit 5 set hides it, as on a VGA).
    void hardware_cursor(uint8_t& row, uint8_t& column) const;
    bool hardware_cursor_visible() const;

    // The display's means of change. Cells outside the screen are ignored.
    void put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
    // Cells from `column` on along one row; those past its end are ignored.
    void put_cells(uint8_t row, uint8_t column, std::string_view characters, uint8_t attribute);
    // Rows top+1..bottom move up one row, row top's content is lost, row
    // bottom becomes blanks with `attribute`. Rows outside the range do not
    // move.
    void move_rows_up(uint8_t top, uint8_t bottom, uint8_t attribute);
    // Blanks rows top..bottom across the full width.
    void blank_rows(uint8_t top, uint8_t bottom, uint8_t attribute);
    void set_hardware_cursor(uint8_t row, uint8_t column);
    void show_hardware_cursor(bool visible);

    // Whether anyone but the display wrote the cells since the last call
    // (pc/memory.hpp).
    bool take_written_elsewhere() { return memory_->take_text_screen_written(); }

private:
    static constexpr int most_rows_at_40 = int(layout::text_screen_bytes / 80) < 255 ? int(layout::text_screen_bytes / 80) : 255;
    static constexpr int most_rows_at_80 = int(layout::text_screen_bytes / 160) < 255 ? int(layout::text_screen_bytes / 160) : 255;
    // The BIOS data area is plain RAM, never ROM nor an empty socket: read
    // and written in place, as the cells are (asked at every operation).
    uint8_t bda_byte(uint16_t offset) const {
        return memory_->raw()[linear_address(layout::bios_data_segment, offset)];
    }
    void set_bda_byte(uint16_t offset, uint8_t value) {
        memory_->raw()[linear_address(layout::bios_data_segment, offset)] = value;
    }
    uint8_t* cells_of_row(uint8_t row, uint8_t columns);
    void blank_row(uint8_t row, uint8_t columns, uint8_t attribute);
    void record_mode_in_bios_data(uint8_t columns, uint8_t rows);

    Memory* memory_;
};

}  // namespace pc
