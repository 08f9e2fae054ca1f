#include "pc/firmware/video_rom_screen_calls.hpp"

#include <algorithm>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/display.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

// A window's rows, 1-based; it spans the screen's width or it is no row
// operation the terminal can make.
struct Rows {
    int top = 0, bottom = 0;
    bool whole_width = false;
};

// AH = 06h and 07h: CH, CL the upper left corner, DH, DL the lower right,
// both from 0; the firmware cuts a window at the screen's edges.
Rows window_of(const CpuRegisters& registers, const ScreenSize& size) {
    const int right = std::min<int>(registers.dl(), size.columns - 1);
    Rows rows;
    rows.top = registers.ch() + 1;
    rows.bottom = std::min<int>(registers.dh(), size.rows - 1) + 1;
    rows.whole_width = registers.cl() == 0 && right == size.columns - 1;
    return rows;
}

// The firmware's teletype: one character from (row, column), 0-based; a
// line feed or a wrap below the last row scrolls the whole screen.
void teletype_step(uint8_t character, int& row, int& column, const ScreenSize& size, Display& display) {
    switch (character) {
        case 0x07: return;  // the bell
        case 0x08: if (column > 0) --column; return;
        case '\r': column = 0; return;
        case '\n': ++row; break;
        default:
            if (++column >= size.columns) {
                column = 0;
                ++row;
            }
    }
    if (row >= size.rows) {
        display.before_scroll(1, size.rows);
        row = size.rows - 1;
    }
}

bool on_shown_page(Memory& memory, uint8_t page) {
    return page == 0 && memory.read_byte(layout::bios_data_segment, layout::bda::active_page) == 0;
}

}  // namespace

void tell_display_of_video_call(Display& display, Memory& memory, const CpuRegisters& registers) {
    const TextScreen& screen = display.screen();
    const ScreenSize size = screen.size();
    switch (registers.ah()) {
        case 0x00:  // set a mode: the screen is blanked, unless AL bit 7 asks not to
            if (!(registers.al() & 0x80)) display.rows_cleared(1, size.rows);
            return;
        case 0x06:    // scroll a window up by AL rows; 0, or all of them, blanks it
        case 0x07: {  // scroll down: only a blanking is a row operation
            const Rows window = window_of(registers, size);
            if (!window.whole_width || window.top > window.bottom) return;
            const int height = window.bottom - window.top + 1;
            if (registers.al() == 0 || registers.al() >= height) {
                display.rows_cleared(uint8_t(window.top), uint8_t(window.bottom));
            } else if (registers.ah() == 0x06) {
                display.before_scroll(uint8_t(window.top), uint8_t(window.bottom), registers.al());
            }
            return;
        }
        case 0x0E: {  // teletype output of AL at the active page's cursor
            if (!on_shown_page(memory, 0)) return;
            uint8_t row = 1, column = 1;
            screen.hardware_cursor(row, column);
            int r = row - 1, c = column - 1;
            teletype_step(registers.al(), r, c, size, display);
            return;
        }
        case 0x13: {  // a string of CX characters at ES:BP from DH, DL on page BH
            if (!on_shown_page(memory, registers.bh())) return;
            const bool with_attributes = registers.al() & 0x02;
            int r = registers.dh(), c = registers.dl();
            if (r == 0xFF) {  // from the cursor
                uint8_t row = 1, column = 1;
                screen.hardware_cursor(row, column);
                r = row - 1;
                c = column - 1;
            }
            for (uint16_t i = 0; i < registers.cx; ++i) {
                const uint16_t at = uint16_t(registers.bp + (with_attributes ? 2 * i : i));
                teletype_step(memory.read_byte(registers.es, at), r, c, size, display);
            }
            return;
        }
        default: return;
    }
}

}  // namespace pc::firmware
