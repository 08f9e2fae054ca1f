#pragma once
// The text screen on a terminal that cannot show it as a screen: too
// narrow (below 40 columns), too short (below `fewest_screen_rows`), or
// without cursor addressing (TERM=dumb). The screen is kept in memory only,
// and its rows go to the terminal as plain lines, in the order the cursor
// passes them: a row is written once the cursor has left it, the cursor's
// own row up to the cursor before a key is awaited and at the end, and a
// row about to scroll off the top is written before it goes.
#include <cstdint>
#include <string>

#include "pc/screen/terminal.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

constexpr int fewest_screen_rows = 10;

class LineStream {
public:
    // Writes `screen`'s rows as lines.
    LineStream(terminal::Terminal& terminal, TextScreen screen) : terminal_(terminal), screen_(screen) {}

    // Rows top+lines..bottom are about to move up by `lines`.
    void before_scroll(uint8_t top, uint8_t bottom, int lines);
    // Writes the rows the cursor has passed, and its own row up to it.
    void present();

private:
    void write_up_to(int row, int column);

    terminal::Terminal& terminal_;
    TextScreen screen_;
    int row_ = 1, column_ = 1;  // the next cell of the screen the stream has not written
};

}  // namespace pc
