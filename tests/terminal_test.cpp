// The screen on a real (pseudo-)terminal: what the user sees, and the
// terminal given back as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "support/pty_terminal.hpp"

using q7test::PtyTerminal;

namespace {

const char* const title = "Q7 Demo of reading the RTC Date using interrupts";

// An earlier shell session: some lines, the prompt on row 5.
void earlier_session(PtyTerminal& terminal) {
    terminal.show("old line 1\r\nold line 2\r\nold line 3\r\nold line 4\r\n$ rtcday");
}

void expect_restored(const PtyTerminal& terminal) {
    const termios modes = terminal.modes();
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ISIG);
    EXPECT_TRUE(terminal.cursor_visible());
}

}  // namespace

TEST(Terminal, RtcdayShowsItsScreenAndLeavesThePromptOnRow8) {
    for (const bool answers : {true, false}) {
        PtyTerminal terminal(30, 100, answers);
        earlier_session(terminal);
        terminal.start("rtcday", {}, R"({"clock": {"date": "2024-12-31"}})");
        EXPECT_EQ(terminal.wait_for_exit(), 0) << answers;
        EXPECT_EQ(terminal.row(1), title);
        EXPECT_EQ(terminal.row(2), "");
        EXPECT_EQ(terminal.row(3), "");
        EXPECT_EQ(terminal.row(4), "Century.....:  20");
        EXPECT_EQ(terminal.row(5), "Year........:  24");
        EXPECT_EQ(terminal.row(6), "Month.......:  12");
        EXPECT_EQ(terminal.row(7), "Day.........:  31");
        EXPECT_EQ(terminal.row(8), "");
        EXPECT_EQ(terminal.cursor_row(), 8);
        EXPECT_EQ(terminal.cursor_column(), 1);
        expect_restored(terminal);
        // Output stays on the normal screen, so it is still there afterwards.
        EXPECT_EQ(terminal.received().find("\x1b[?1049h"), std::string::npos);
    }
}

TEST(Terminal, QueryWithoutAnswerCostsOnlyTheDeadline) {
    PtyTerminal terminal(25, 80, false);
    const auto start = std::chrono::steady_clock::now();
    terminal.start("rtcday", {}, R"({"clock": {"stopped": true}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    EXPECT_EQ(terminal.row(2), "ERROR:  RTC reports a dead battery.");
    EXPECT_EQ(terminal.cursor_row(), 3);
}

TEST(Terminal, FortyColumnsOnANarrowTerminal) {
    PtyTerminal terminal(25, 60);
    terminal.start("rtcday", {}, R"({"clock": {"date": "1999-01-02"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    // The title is 48 characters: on a 40-column screen it wraps at column 40.
    EXPECT_EQ(terminal.row(1), std::string(title).substr(0, 40));
    EXPECT_EQ(terminal.row(2), std::string(title).substr(40));
    EXPECT_EQ(terminal.row(4), "Century.....:  19");
}
