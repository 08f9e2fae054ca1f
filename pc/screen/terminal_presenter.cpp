#include "pc/screen/terminal_presenter.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

using layout::plain_attribute;

namespace {

constexpr size_t most_screen_rows = 255;

// The decimal digits of a row or a column (most have one or two) at `at`;
// past them.
inline char* put_number(char* at, int number) {
    static constexpr char two_digits[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "4041424344454647484950515253545556575859606162636465666768697071727374757677787980"
        "81828384858687888990919293949596979899";
    if (number >= 0 && number < 10) {
        *at++ = char('0' + number);
        return at;
    }
    if (number >= 10 && number < 100) {
        *at++ = two_digits[number * 2];
        *at++ = two_digits[number * 2 + 1];
        return at;
    }
    return std::to_chars(at, at + 12, number).ptr;
}

}  // namespace

TerminalPresenter::TerminalPresenter(terminal::Terminal& terminal, TextScreen screen, int start_row)
    : terminal_(terminal), screen_(screen) {
    for (int code = 0; code < 256; ++code) {
        glyphs_[size_t(code)] = terminal.glyph(uint8_t(code));
        if (glyphs_[size_t(code)].size() == 1 && glyphs_[size_t(code)][0] != 0)
            one_byte_glyphs_[size_t(code)] = glyphs_[size_t(code)][0];
    }
    const terminal::TerminalSize size = terminal.size();
    rows_ = size.rows;
    columns_ = size.columns;
    blank_row_.assign(size_t(columns_), Cell{});
    lay_shown();
    row_state_.assign(size_t(rows_), RowState::Unverified);
    all_changed();
    terminal.draw_as_screen();
    for (int row = 0; row < std::min(start_row, rows_); ++row) row_state_[size_t(row)] = RowState::Foreign;
}

// A row blanked by one copy: as fast as the row is long.
void TerminalPresenter::blank(Cell* row) const { std::copy(blank_row_.begin(), blank_row_.end(), row); }

// Every row blank, each at its own place.
void TerminalPresenter::lay_shown() {
    shown_cells_.assign(size_t(rows_) * size_t(columns_), Cell{});
    shown_.resize(size_t(rows_));
    for (int row = 0; row < rows_; ++row) shown_[size_t(row)] = shown_cells_.data() + size_t(row) * size_t(columns_);
}

void TerminalPresenter::move_to(int row, int column) {
    if (row == known_row_ && column == known_column_) return;
    // Made by hand: the most frequent sequence of all, one per run of cells.
    char* at = out_.room_for(32);
    *at++ = '\x1b';
    *at++ = '[';
    at = put_number(at, row);
    *at++ = ';';
    at = put_number(at, column);
    *at++ = 'H';
    out_.written_to(at);
    known_row_ = row;
    known_column_ = column;
}

void TerminalPresenter::use_attribute(uint8_t attribute) {
    if (attribute_ == attribute) return;
    attribute_ = attribute;
    if (attribute == plain_attribute) {
        out_.add("\x1b[0m");
        return;
    }
    // The PC's colour numbers (blue = 1, red = 4) in the terminal's order (red = 1, blue = 4).
    static constexpr char ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    out_.add("\x1b[0;");
    if (attribute & 0x08) out_.add("1;");
    if (attribute & 0x80) out_.add("5;");
    out_.add('3');
    out_.add(ansi[attribute & 7]);
    out_.add(";4");
    out_.add(ansi[(attribute >> 4) & 7]);
    out_.add('m');
}

// Most cells follow the one before, in its colours, as one byte.
void TerminalPresenter::write_cells(int row, int first, int last, const uint8_t* cells) {
    move_to(row, first);
    bool shows_something = false;
    const uint8_t* const end = cells + (last - first + 1) * 2;
    // Room for a byte a cell, written in place; a cell in other colours
    // or of a longer glyph goes the longer way, and room is made again.
    char* out = out_.room_for(size_t(last - first + 1));
    Cell* shown = shown_[size_t(row - 1)] + (first - 1);
    for (const uint8_t* at = cells; at < end; at += 2) {
        *shown++ = Cell{at[0], at[1]};
        const char byte = one_byte_glyphs_[at[0]];
        if (byte && at[1] == attribute_) {
            *out++ = byte;
        } else {
            out_.written_to(out);
            if (at[1] != attribute_) use_attribute(at[1]);
            if (byte) out_.add(byte);
            else out_.add(glyphs_[at[0]]);
            out = out_.room_for(size_t(end - at) / 2);
        }
        shows_something = shows_something || at[0] != ' ' || at[1] != plain_attribute;
    }
    out_.written_to(out);
    if (row > lowest_shown_ && shows_something) lowest_shown_ = row;
    // At the terminal's last column the cursor waits in a pending-wrap
    // state whose position terminals disagree on: forget it.
    if (last >= columns_) known_row_ = known_column_ = 0;
    else known_column_ = last + 1;
}

void TerminalPresenter::mark_changed(int top, int bottom) {
    top = std::max(top, 1);
    bottom = std::min<int>(bottom, most_screen_rows);
    if (top > bottom) return;
    for (int row = top; row <= bottom; ++row) {
        changed_[size_t(row - 1)] = true;
        spans_[size_t(row - 1)] = whole_row;
    }
    may_have_changed(size_t(top - 1), size_t(bottom));
}

void TerminalPresenter::may_have_changed(size_t from, size_t to) {
    if (changed_from_ == changed_to_) {
        changed_from_ = from;
        changed_to_ = to;
    } else {
        changed_from_ = std::min(changed_from_, from);
        changed_to_ = std::max(changed_to_, to);
    }
}

void TerminalPresenter::all_changed() {
    changed_.fill(true);
    spans_.fill(whole_row);
    may_have_changed(0, changed_.size());
}

void TerminalPresenter::cells_written(uint8_t row, uint8_t first_column, uint8_t last_column) {
    first_column = std::max<uint8_t>(first_column, 1);
    if (row < 1 || row > most_screen_rows || first_column > last_column) return;
    Span& span = spans_[size_t(row - 1)];
    if (changed_[size_t(row - 1)]) {
        span = {std::min(span.first, first_column), std::max(span.last, last_column)};
        return;
    }
    changed_[size_t(row - 1)] = true;
    span = {first_column, last_column};
    may_have_changed(size_t(row - 1), size_t(row));
}

void TerminalPresenter::before_scroll(uint8_t top, uint8_t bottom, int lines) {
    if (lines <= 0 || top < 1 || top > bottom) return;
    if (lines == 1) scrolls_.push_back({top, bottom});
    else scrolls_.insert(scrolls_.end(), size_t(lines), {top, bottom});
    // What is to be looked at again moves with the rows; the rows coming
    // in at the bottom are new.
    const int moved = std::max(0, std::min<int>(bottom, most_screen_rows) - int(top) + 1 - lines);
    if (moved > 0) {
        std::memmove(changed_.data() + (top - 1), changed_.data() + (top - 1 + lines), size_t(moved) * sizeof(bool));
        std::memmove(spans_.data() + (top - 1), spans_.data() + (top - 1 + lines), size_t(moved) * sizeof(Span));
        may_have_changed(size_t(top - 1), size_t(top - 1 + moved));
    }
    mark_changed(top + moved, bottom);
}

// Line feeds at the foot of the whole terminal: every terminal keeps the
// lines that leave its top in its history.
void TerminalPresenter::feed_lines_at_foot(int lines) {
    use_attribute(plain_attribute);
    out_.add("\x1b[r");
    known_row_ = known_column_ = 0;
    move_to(rows_, 1);
    for (int line = 0; line < lines; ++line) out_.add('\n');
    known_row_ = known_column_ = 0;
}

bool TerminalPresenter::row_shows_something(size_t row) const {
    return row_state_[row] == RowState::Foreign ||
           std::any_of(shown_[row], shown_[row] + columns_, [](const Cell& cell) { return cell != Cell{}; });
}

// The device's scrolls, in order, with what the terminal shows in those
// rows. New rows come in blank in plain colours.
void TerminalPresenter::send_scrolls() {
    for (size_t i = 0; i < scrolls_.size();) {
        const auto [first, last] = scrolls_[i];
        size_t count = 1;
        while (i + count < scrolls_.size() && scrolls_[i + count] == scrolls_[i]) ++count;
        i += count;
        // In the terminal's rows: the part of the region in view.
        const int top = std::max(1, int(first) - (first_row_ - 1));
        const int bottom = std::min<int>(last - (first_row_ - 1), rows_);
        if (top > bottom) continue;
        const int lines = std::min<int>(int(count), bottom - top + 1);
        if (top == 1 && bottom == rows_) {
            feed_lines_at_foot(lines);
        } else {
            use_attribute(plain_attribute);
            char* at = out_.room_for(64);
            *at++ = '\x1b';
            *at++ = '[';
            at = put_number(at, top);
            *at++ = ';';
            at = put_number(at, bottom);
            at = std::copy_n("r\x1b[", 3, at);
            at = put_number(at, lines);
            at = std::copy_n("S\x1b[r", 4, at);
            out_.written_to(at);
            known_row_ = known_column_ = 0;  // setting the region homes the cursor
        }
        // The rows move up, their cells staying where they are; those
        // coming in at the bottom are blank.
        std::rotate(shown_.begin() + (top - 1), shown_.begin() + (top - 1 + lines), shown_.begin() + bottom);
        std::rotate(row_state_.begin() + (top - 1), row_state_.begin() + (top - 1 + lines), row_state_.begin() + bottom);
        if (lowest_shown_ >= top && lowest_shown_ <= bottom) lowest_shown_ = std::max(top - 1, lowest_shown_ - lines);
        for (int row = bottom - lines + 1; row <= bottom; ++row) {
            blank(shown_[size_t(row - 1)]);
            row_state_[size_t(row - 1)] = RowState::Known;
        }
    }
    scrolls_.clear();
}

bool TerminalPresenter::row_blank(uint8_t row, uint8_t columns) const {
    for (uint8_t column = 1; column <= columns; ++column)
        if (screen_.cell_character(row, column) != ' ' || screen_.cell_attribute(row, column) != plain_attribute) return false;
    return true;
}

bool TerminalPresenter::anything_shown() const {
    for (size_t row = 0; row < shown_.size(); ++row)
        if (row_shows_something(row)) return true;
    return false;
}

void TerminalPresenter::rows_cleared(uint8_t top, uint8_t bottom) {
    for (int row = top; row >= 1 && row <= bottom; ++row) {
        cleared_[size_t(row - 1)] = true;
        any_cleared_ = true;
    }
    mark_changed(top, bottom);
}

// Scrolls every row that shows something up into the terminal's history,
// then blanks the whole terminal, however tall.
void TerminalPresenter::push_into_history() {
    int last = 0;
    for (int row = 1; row <= rows_; ++row)
        if (row_shows_something(size_t(row - 1))) last = row;
    feed_lines_at_foot(last);
    out_.add("\x1b[H\x1b[2J");
    known_row_ = known_column_ = 1;
    for (Cell* row : shown_) blank(row);
    lowest_shown_ = 0;
    std::fill(row_state_.begin(), row_state_.end(), RowState::Known);
    all_changed();
}

// Keeps the cursor's row in view on a terminal now shorter than the
// screen: the terminal scrolls up as far as the cursor went down.
void TerminalPresenter::follow_cursor(int cursor_row) {
    const int below = cursor_row - (first_row_ + rows_ - 1);
    if (below <= 0) return;
    all_changed();
    first_row_ += below;
    feed_lines_at_foot(std::min(below, rows_));
    lowest_shown_ = std::max(0, lowest_shown_ - std::min(below, rows_));
    // The rows that left the top come in blank at the bottom.
    const int gone = std::min(below, rows_);
    std::rotate(shown_.begin(), shown_.begin() + gone, shown_.end());
    for (int row = rows_ - gone; row < rows_; ++row) blank(shown_[size_t(row)]);
    row_state_.erase(row_state_.begin(), row_state_.begin() + gone);
    row_state_.resize(size_t(rows_), RowState::Known);
}

// The row a signal that ends the run leaves the cursor below: the last
// row showing the program's output when it is at or below the cursor's
// row (the key prompt's own row, say); else 0, the cursor itself already
// standing below all of it.
int TerminalPresenter::signal_end_row(int cursor_row) {
    while (lowest_shown_ > 0 &&
           std::equal(shown_[size_t(lowest_shown_ - 1)], shown_[size_t(lowest_shown_ - 1)] + columns_,
                      blank_row_.begin(), blank_row_.end()))
        --lowest_shown_;
    return lowest_shown_ >= cursor_row ? lowest_shown_ : 0;
}

void TerminalPresenter::present() {
    if (!scrolls_.empty()) send_scrolls();
    const ScreenSize size = screen_.size();
    uint8_t cursor_row = 1, cursor_column = 1;
    screen_.hardware_cursor(cursor_row, cursor_column);
    if (cursor_row > first_row_ + rows_ - 1) follow_cursor(cursor_row);
    if (screen_.take_written_elsewhere()) all_changed();
    const int rows = std::min<int>(size.rows - (first_row_ - 1), rows_);
    const uint8_t columns = uint8_t(std::min<int>(size.columns, columns_));
    const bool whole_screen_cleared =
        any_cleared_ && std::all_of(cleared_.begin(), cleared_.begin() + size.rows, [](bool c) { return c; });
    if (whole_screen_cleared && anything_shown()) push_into_history();
    // Only where a mark may stand, as below.
    const int first_marked = std::max(1, int(changed_from_) + 2 - first_row_);
    const int rows_marked = std::min(rows, int(changed_to_) + 1 - first_row_);
    for (int row = first_marked; row <= rows_marked; ++row) {
        // On to the next row changed.
        const bool* next = static_cast<const bool*>(
            std::memchr(changed_.data() + (row + first_row_ - 2), true, size_t(rows_marked - row + 1)));
        if (!next) break;
        row = int(next - changed_.data()) + 2 - first_row_;
        const uint8_t screen_row = uint8_t(row + first_row_ - 1);
        RowState& state = row_state_[size_t(row - 1)];
        if (state != RowState::Known) {
            // The user's own lines stay until the screen writes or clears there.
            if (!cleared_[size_t(screen_row - 1)] && row_blank(screen_row, size.columns)) continue;
            use_attribute(plain_attribute);
            move_to(row, 1);
            out_.add("\x1b[2K");
            blank(shown_[size_t(row - 1)]);
            state = RowState::Known;
        }
        // Video memory is plain RAM laid out as the cells are: a row that
        // did not change is passed over with one compare, and four cells
        // that did not change with one more.
        // Only the columns written since: the others are as shown.
        const Span span = spans_[size_t(screen_row - 1)];
        const int last = std::min<int>(span.last, columns);
        const uint8_t* cells = screen_.row_cells(screen_row);
        const Cell* shown = shown_[size_t(row - 1)];
        if (span.first > last ||
            std::memcmp(cells + (span.first - 1) * 2, shown + (span.first - 1), size_t(last - span.first + 1) * sizeof(Cell)) == 0)
            continue;
        // Each run of cells that differ goes out as one: the cursor moved
        // to its first, then its glyphs, as cell after cell would send them.
        for (int column = span.first; column <= last;) {
            if (column + 3 <= last && std::memcmp(cells + (column - 1) * 2, shown + (column - 1), 4 * sizeof(Cell)) == 0) {
                column += 4;
                continue;
            }
            if (std::memcmp(cells + (column - 1) * 2, shown + (column - 1), sizeof(Cell)) == 0) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end <= last && std::memcmp(cells + (end - 1) * 2, shown + (end - 1), sizeof(Cell)) != 0) ++end;
            write_cells(row, column, end - 1, cells + (column - 1) * 2);
            column = end;
        }
    }
    if (any_cleared_) cleared_.fill(false);
    any_cleared_ = false;
    // Only where a mark may stand: a fill of all 255 costs more than the rest.
    std::fill(changed_.begin() + changed_from_, changed_.begin() + changed_to_, false);
    changed_from_ = changed_to_ = 0;
    const int row = std::clamp(int(cursor_row) - (first_row_ - 1), 1, rows_);
    const int column = std::min<int>(cursor_column, columns_);
    const bool visible = screen_.hardware_cursor_visible();
    if (visible) move_to(row, column);
    if (int(visible) != shown_visible_) {
        out_.add(visible ? "\x1b[?25h" : "\x1b[?25l");
        shown_visible_ = visible;
    }
    terminal_.set_restore_cursor(row, column, signal_end_row(row));
    if (!out_.empty()) terminal_.write(out_.text());
    out_.clear();
}

void TerminalPresenter::redraw() {
    const terminal::TerminalSize size = terminal_.size();
    rows_ = size.rows;
    columns_ = size.columns;
    blank_row_.assign(size_t(columns_), Cell{});
    lay_shown();
    // What the terminal shows after a resize is its own arrangement: it
    // all goes to history, and the screen is drawn afresh.
    row_state_.assign(size_t(rows_), RowState::Foreign);
    lowest_shown_ = 0;
    known_row_ = known_column_ = 0;
    attribute_ = -1;
    shown_visible_ = -1;
    scrolls_.clear();
    // A terminal shorter than the screen shows the rows down to the cursor.
    uint8_t cursor_row = 1, cursor_column = 1;
    screen_.hardware_cursor(cursor_row, cursor_column);
    first_row_ = std::max(1, cursor_row - rows_ + 1);
    push_into_history();
    present();
}

}  // namespace pc
