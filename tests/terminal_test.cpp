// The screen on a real (pseudo-)terminal: what the user sees, and the
// terminal given back as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "support/pty_terminal.hpp"
#include "support/run_program.hpp"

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

namespace {

// A full terminal whose prompt stands on the last row, as after many
// commands.
void full_session(PtyTerminal& terminal, int rows, const std::string& prompt) {
    for (int i = 1; i < rows; ++i) terminal.show("earlier " + std::to_string(i) + "\r\n");
    terminal.show(prompt);
}

const char* const overflow = "47104:0";  // the decimal segment does not fit: run-time error 6

}  // namespace

TEST(Terminal, RowsAboveScrollAndTheLastRowStays) {
    PtyTerminal terminal(25, 80);
    full_session(terminal, 25, "$ hexpeek 0:0");
    terminal.start("hexpeek", {"0:0"}, R"({"memory": [{"at": "0000:0000", "bytes": "0A FF"}]})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row(25), "$ hexpeek 0:0");
    // The first use scrolled rows 1-24 once; the nine lines of the run
    // then filled rows 15-23 from the bottom of the text area.
    EXPECT_EQ(terminal.row(24), "");
    EXPECT_EQ(terminal.row(23), "");
    EXPECT_EQ(terminal.row(19).substr(0, 11), "0A FF 70 00");
    EXPECT_EQ(terminal.row(17), "");
    EXPECT_EQ(terminal.row(16).substr(0, 30), "Q7 Demo of Dumping Memory v1.0");
    EXPECT_EQ(terminal.row(15), "");
    EXPECT_EQ(terminal.row(14), "earlier 24");
    EXPECT_EQ(terminal.row(1), "earlier 11");
    EXPECT_EQ(terminal.cursor_row(), 24);
    expect_restored(terminal);
}

TEST(Terminal, ErrorReportWaitsForOneKeyAndCtrlCDoesNotStopIt) {
    PtyTerminal terminal(25, 80);
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system"));
    terminal.send_signal(SIGINT);  // the break key is the program's: ignored
    EXPECT_EQ(terminal.wait_for_exit(300), -1);
    terminal.type("\x03");  // Ctrl+C typed is just a key
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    int report_row = 0;
    for (int r = 1; r <= 25; ++r)
        if (terminal.row(r).rfind("Overflow in module HEXPEEK  at address ", 0) == 0) report_row = r;
    ASSERT_GT(report_row, 0);
    EXPECT_EQ(terminal.row(report_row + 1), "");
    EXPECT_EQ(terminal.row(report_row + 2), "Press any key to return to system");
    EXPECT_EQ(terminal.cursor_row(), report_row + 3);
    EXPECT_EQ(terminal.cursor_column(), 1);
    expect_restored(terminal);
}

TEST(Terminal, EndingSignalsGiveTheTerminalBack) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        PtyTerminal terminal(25, 80);
        terminal.start("hexpeek", {overflow});
        ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system"));
        EXPECT_FALSE(terminal.cursor_visible());
        EXPECT_FALSE(terminal.modes().c_lflag & ECHO);
        terminal.send_signal(signal_number);
        EXPECT_EQ(terminal.wait_for_exit(), 128 + signal_number);
        expect_restored(terminal);
    }
}

// The terminal is the display only while standard output is the terminal:
// with output to a file, the program sends the terminal nothing at all.
TEST(Terminal, RedirectedOutputLeavesTheTerminalAsItWas) {
    PtyTerminal terminal(25, 80);
    earlier_session(terminal);
    const std::string file = q7test::make_temp_directory() + "/out.txt";
    terminal.start("rtcday", {}, R"({"clock": {"date": "2024-12-31"}})", file);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.received(), "");
    EXPECT_EQ(terminal.row(1), "old line 1");
    EXPECT_EQ(terminal.row(5), "$ rtcday");
    EXPECT_EQ(terminal.cursor_row(), 5);
    EXPECT_EQ(terminal.cursor_column(), 9);
    EXPECT_EQ(q7test::read_file(file),
              q7test::crlf_lines({title, "Century.....:  20", "Year........:  24", "Month.......:  12",
                                  "Day.........:  31"}));
    expect_restored(terminal);
}
