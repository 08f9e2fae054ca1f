#pragma once
// Shows the text screen on a terminal that can address its cursor. Video
// memory and the BIOS data area are the truth; the presenter keeps what the
// terminal shows and sends only what changed. Rows the device scrolls move
// on the terminal too, so what only the terminal showed (the shell's
// earlier lines) moves with them; a screen cleared whole pushes what the
// terminal showed into its history instead of erasing it in place.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/layout.hpp"
#include "pc/screen/output_bytes.hpp"
#include "pc/screen/terminal.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

class TerminalPresenter {
public:
    // Shows `screen`. `start_row`: the terminal's cursor row at start
    // (1-based); rows from the top to it hold the user's earlier output.
    TerminalPresenter(terminal::Terminal& terminal, TextScreen screen, int start_row);

    // The screen is about to move rows top+lines..bottom up by `lines`, or
    // has blanked rows top..bottom, or has written cells in rows
    // top..bottom. Only rows so marked are looked at again (of a row
    // written, the columns written), and rows anyone else wrote in video
    // memory (pc/memory.hpp).
    void before_scroll(uint8_t top, uint8_t bottom, int lines);
    void rows_cleared(uint8_t top, uint8_t bottom);
    // Cells first_column..last_column of one row were written.
    void cells_written(uint8_t row, uint8_t first_column, uint8_t last_column);
    // Sends what changed since the last call, and the cursor.
    void present();
    // The terminal changed size, or shows what someone else left there:
    // what it held is forgotten, and everything is drawn again below what
    // it showed, which goes to its history.
    void redraw();

private:
    // As a cell lies in video memory: character, then attribute.
    struct Cell {
        uint8_t character = ' ';
        uint8_t attribute = layout::plain_attribute;
        bool operator==(const Cell&) const = default;
    };
    static_assert(sizeof(Cell) == 2);
    enum class RowState { Known, Foreign, Unverified };  // Foreign: the user's; Unverified: presumably blank

    void feed_lines_at_foot(int lines);
    bool row_shows_something(size_t row) const;
    void send_scrolls();
    void follow_cursor(int cursor_row);
    void push_into_history();
    void move_to(int row, int column);
    void use_attribute(uint8_t attribute);
    // Cells first..last of a row, from video memory's `cells`, all unlike what is shown.
    void write_cells(int row, int first, int last, const uint8_t* cells);
    bool row_blank(uint8_t row, uint8_t columns) const;
    bool anything_shown() const;
    void mark_changed(int top, int bottom);
    void blank(Cell* row) const;
    void lay_shown();
    void all_changed();
    void may_have_changed(size_t from, size_t to);
    int signal_end_row(int cursor_row);

    terminal::Terminal& terminal_;
    // Each code's glyph on the terminal, which keeps them for the run;
    // and, for the codes whose glyph is one byte, that byte (else 0).
    std::array<std::string_view, 256> glyphs_;
    std::array<char, 256> one_byte_glyphs_{};
    TextScreen screen_;
    int rows_, columns_;                   // the terminal's size
    int first_row_ = 1;                    // the screen row on the terminal's first row
    // What the terminal shows: its rows' cells, and where each terminal
    // row's are (rows move by their places alone).
    std::vector<Cell> shown_cells_;
    std::vector<Cell*> shown_;
    std::vector<Cell> blank_row_;           // a row of it showing nothing
    std::vector<RowState> row_state_;
    std::vector<std::pair<uint8_t, uint8_t>> scrolls_;  // top, bottom; in order
    // Per screen row, since the last present; a screen has 255 rows at most.
    std::array<bool, 255> cleared_{};
    std::array<bool, 255> changed_{};
    size_t changed_from_ = 0, changed_to_ = 0;  // where changed_ may hold a mark
    // Per screen row marked, the columns that may differ from what is shown.
    struct Span {
        uint8_t first, last;
    };
    static constexpr Span whole_row{1, 255};
    std::array<Span, 255> spans_{};
    bool any_cleared_ = false;
    OutputBytes out_;
    int known_row_ = 0, known_column_ = 0;  // 0: the terminal's cursor is unknown
    int attribute_ = -1;                    // -1: unknown
    int shown_visible_ = -1;                // -1: unknown
    // No terminal row below this one shows anything of the program's
    // (it may show nothing itself); 0: none does.
    int lowest_shown_ = 0;
};

}  // namespace pc
