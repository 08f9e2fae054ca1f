#include "pc/screen/display.hpp"

#include <cstdio>

#include <algorithm>

#include "pc/layout.hpp"
#include "pc/printable.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

namespace {

constexpr std::chrono::milliseconds resize_look{200};  // how often a key wait looks at the size

}  // namespace

Display::Display(const MachineDescription& description, Memory& memory, std::string program_name)
    : screen_(memory), program_name_(std::move(program_name)) {
    ScreenDescription screen;  // 80 x 25, cursor at row 1, column 1
    if (description.screen) {
        screen = *description.screen;
        snapshot_path_ = description.screen->snapshot;
        if (snapshot_path_) snapshot_place_.emplace(*snapshot_path_);
    } else if ((terminal_ = terminal::Terminal::open_if_display())) {
        const terminal::TerminalSize size = terminal_->size();
        const bool as_screen =
            terminal_->addresses_cursor() && size.columns >= 40 && size.rows >= fewest_screen_rows;
        if (as_screen) {
            screen.columns = size.columns >= 80 ? 80 : 40;
            const int most_rows = std::min(255, int(layout::text_screen_bytes / (2 * screen.columns)));
            screen.rows = std::min(size.rows, most_rows);
            const auto position = terminal_->cursor_position();
            // Without an answer, the cursor is taken to stand on the last
            // row, where a shell prompt usually is.
            screen.cursor_row = std::min(position ? position->first : screen.rows, screen.rows);
            screen.cursor_column = position ? std::min(position->second, screen.columns) : 1;
            presenter_.emplace(*terminal_, screen_, position ? position->first : size.rows);
        } else {
            lines_.emplace(*terminal_, screen_);
        }
    }
    screen_.lay(screen);
}

Display::~Display() {
    show_cursor(true);
    show();
    lines_.reset();
    presenter_.reset();
    terminal_.reset();
    if (!snapshot_path_) return;
    // The run itself is over and its exit status is its own; the user is
    // told on standard error that the snapshot asked for is missing.
    if (const SnapshotWritten written = snapshot_place_->write(screen_); !written.ok())
        std::fprintf(stderr, "%s: %s: the screen snapshot %s\n", program_name_.c_str(),
                     printable(*snapshot_path_).c_str(), written.error().c_str());
}

void Display::put_character(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
    screen_.put_cell(row, column, character, attribute);
    if (presenter_) presenter_->cells_written(row, column, column);
}

void Display::put_characters(uint8_t row, uint8_t column, std::string_view characters, uint8_t attribute) {
    if (characters.empty()) return;
    screen_.put_cells(row, column, characters, attribute);
    if (presenter_)
        presenter_->cells_written(row, column, uint8_t(std::min<size_t>(255, column + characters.size() - 1)));
}

void Display::scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute) {
    // Must come before the move: the line stream reads the departing top row from video memory.
    before_scroll(top, bottom);
    screen_.move_rows_up(top, bottom, attribute);
}

void Display::clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute) {
    screen_.blank_rows(top, bottom, attribute);
    rows_cleared(top, bottom);
}

void Display::place_cursor(uint8_t row, uint8_t column) { screen_.set_hardware_cursor(row, column); }

void Display::show_cursor(bool visible) { screen_.show_hardware_cursor(visible); }

void Display::before_scroll(uint8_t top, uint8_t bottom, int lines) {
    if (presenter_) presenter_->before_scroll(top, bottom, lines);
    if (lines_) lines_->before_scroll(top, bottom, lines);
}

void Display::rows_cleared(uint8_t top, uint8_t bottom) {
    // The line stream is not told; it finds out in present(), when the cursor stands before its
    // own place.
    if (presenter_) presenter_->rows_cleared(top, bottom);
}

void Display::show() {
    if (presenter_) {
        // Back from a stop, the terminal shows what the shell left there;
        // resized, whatever the terminal made of its rows.
        const bool continued = terminal_->continued();
        const bool resized = terminal_->resized();
        if (continued || resized) presenter_->redraw();
        else presenter_->present();
    }
    if (lines_) lines_->present();
}

bool Display::key_waiting() { return terminal_ && terminal_->key_waiting(); }

std::optional<uint8_t> Display::read_key() {
    if (!takes_keys()) return std::nullopt;
    show();
    while (true) {
        if (const auto key = terminal_->read_key(resize_look)) return key;
        if (terminal_->gone()) return std::nullopt;
        // Both looks are taken: each reads the size again and clears its mark.
        const bool told_of_resize = terminal_->resized();
        const bool resized = terminal_->size_changed() || told_of_resize;
        if ((terminal_->continued() || resized) && presenter_) presenter_->redraw();
    }
}

}  // namespace pc
