#include "pc/screen/line_stream.hpp"

#include <algorithm>

#include "pc/screen/text_screen.hpp"

namespace pc {

// Writes the cells from the stream's place up to (row, column), not
// including it; whole rows lose their trailing blanks and end in CR LF.
void LineStream::write_up_to(int row, int column) {
    const ScreenSize size = screen_.size();
    std::string out;
    while (row_ < row || (row_ == row && column_ < column)) {
        const int last = row_ < row ? size.columns : column - 1;
        int end = last;
        if (row_ < row)
            while (end >= column_ && screen_.cell_character(uint8_t(row_), uint8_t(end)) == ' ') --end;
        for (int c = column_; c <= end; ++c) out += terminal_.glyph(screen_.cell_character(uint8_t(row_), uint8_t(c)));
        if (row_ < row) {
            out += terminal_.line_end();
            ++row_;
            column_ = 1;
        } else {
            column_ = column;
        }
    }
    if (!out.empty()) terminal_.write(out);
}

void LineStream::before_scroll(uint8_t top, uint8_t bottom, int lines) {
    if (row_ < top || row_ > bottom || lines <= 0) return;
    lines = std::min(lines, bottom - top + 1);
    // The top rows leave the screen: what is left of them is written first.
    if (row_ < top + lines) write_up_to(top + lines, 1);
    row_ -= lines;
}

void LineStream::present() {
    uint8_t row = 1, column = 1;
    screen_.hardware_cursor(row, column);
    if (row < row_ || (row == row_ && column < column_)) {
        // The cursor went back (a clear, a move up): the stream goes on from
        // a fresh line at the cursor's place.
        if (column_ > 1) terminal_.write(terminal_.line_end());
        row_ = row;
        column_ = 1;
        if (column > 1) column_ = column;  // what lies before it on the row was written or is not new
        return;
    }
    write_up_to(row, column);
}

}  // namespace pc
