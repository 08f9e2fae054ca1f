// The screen on a real (pseudo-)terminal: what the user sees, and the
// terminal given back as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "pc/firmware/x86emu_cpu.hpp"
#include "support/pty_terminal.hpp"
#include "support/required.hpp"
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

// The position query never leaves anything for the shell: an answer after
// the deadline is consumed, keys read along with the answer go back into
// the terminal's input.
TEST(Terminal, LateCursorAnswerNeverShows) {
    PtyTerminal terminal(25, 80);
    terminal.set_answer_delay_ms(600);  // beyond the program's 300 ms
    earlier_session(terminal);
    terminal.start("rtcday", {}, R"({"clock": {"date": "2024-12-31"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.unread_input(), "");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(terminal.row(r).find("^["), std::string::npos) << terminal.row(r);
    EXPECT_EQ(terminal.row(7), "Day.........:  31");
    expect_restored(terminal);
}

TEST(Terminal, KeysReadWithTheAnswerAreHandedBack) {
    PtyTerminal terminal(25, 80);
    terminal.set_keys_before_answer("ls -l\r");
    terminal.start("rtcday", {}, R"({"clock": {"date": "2024-12-31"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    const std::string left = terminal.unread_input();
    if (left.empty()) {
        std::ifstream legacy("/proc/sys/dev/tty/legacy_tiocsti");
        int allowed = 1;
        if (legacy >> allowed && allowed == 0 && geteuid() != 0)
            GTEST_SKIP() << "this kernel lets no normal user push keys back (dev.tty.legacy_tiocsti = 0)";
    }
    EXPECT_EQ(left, "ls -l\r");
    EXPECT_EQ(terminal.row(4), "Century.....:  20");
}

namespace {

struct LineTerminal {
    const char* name;
    int rows, columns;
    const char* type;
};

void PrintTo(const LineTerminal& terminal, std::ostream* out) { *out << terminal.name; }

class LinesOnTerminal : public ::testing::TestWithParam<LineTerminal> {};

}  // namespace

// A terminal that cannot be a PC screen gets the screen's rows as lines,
// whole and in order, and nothing else: no escape sequence, no wait.
TEST_P(LinesOnTerminal, RowsComeAsLines) {
    const LineTerminal& c = GetParam();
    PtyTerminal terminal(c.rows, c.columns);
    terminal.set_terminal_type(c.type);
    terminal.show("$ rtcday\r\n");
    const auto start = std::chrono::steady_clock::now();
    terminal.start("rtcday", {}, R"({"clock": {"date": "1999-01-02"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(terminal.received(),
              q7test::crlf_lines({title, "", "", "Century.....:  19", "Year........:  99", "Month.......:  01",
                                  "Day.........:  02"}));
    expect_restored(terminal);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LinesOnTerminal,
                         ::testing::Values(LineTerminal{"dumb", 25, 80, "dumb"},
                                           LineTerminal{"no_terminal_type", 25, 80, ""},
                                           LineTerminal{"narrow_39_columns", 25, 39, "xterm-256color"},
                                           LineTerminal{"short_9_rows", 9, 80, "xterm-256color"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, TallTerminalIsClearedWhole) {
    const int rows = 250;  // taller than the 204 rows an 80-column text screen can hold
    PtyTerminal terminal(rows, 80);
    for (int r = 1; r < rows; ++r) terminal.show("earlier " + std::to_string(r) + "\r\n");
    terminal.show("$ rtcday");
    terminal.start("rtcday", {}, R"({"clock": {"date": "2024-12-31"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row(1), title);
    EXPECT_EQ(terminal.row(7), "Day.........:  31");
    for (int r = 8; r <= rows; ++r) EXPECT_EQ(terminal.row(r), "") << r;
}

namespace {

struct NewSize {
    const char* name;
    int rows, columns;
};

void PrintTo(const NewSize& size, std::ostream* out) { *out << size.name; }

class ResizeDuringTheKeyPrompt : public ::testing::TestWithParam<NewSize> {};

}  // namespace

// The screen is drawn afresh in the resized terminal, the cursor's row in
// view; the run goes on waiting for its key.
TEST_P(ResizeDuringTheKeyPrompt, DrawsTheScreenAfresh) {
    const NewSize& size = GetParam();
    PtyTerminal terminal(25, 80);
    full_session(terminal, 25, "$ hexpeek");
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system"));
    terminal.resize(size.rows, size.columns);
    EXPECT_EQ(terminal.wait_for_exit(600), -1);  // still waiting for its key
    int prompts = 0, prompt_row = 0;
    for (int r = 1; r <= size.rows; ++r)
        if (terminal.row(r) == "Press any key to return to system") ++prompts, prompt_row = r;
    ASSERT_EQ(prompts, 1);
    EXPECT_EQ(terminal.cursor_row(), prompt_row);
    EXPECT_EQ(terminal.cursor_column(), 34);
    EXPECT_EQ(terminal.row(prompt_row - 2).rfind("Overflow in module HEXPEEK", 0), 0u);
    for (int r = 26; r <= size.rows; ++r) EXPECT_EQ(terminal.row(r), "") << r;
    terminal.type("x");
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    EXPECT_EQ(terminal.cursor_row(), std::min({prompt_row + 1, size.rows, 25}));  // the screen keeps its 25 rows
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_EQ(terminal.row(terminal.cursor_row() - 1), "Press any key to return to system");
    expect_restored(terminal);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeDuringTheKeyPrompt,
                         ::testing::Values(NewSize{"taller_and_wider", 40, 100}, NewSize{"shorter", 12, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whoever writes video memory writes the one screen: here a handler of
// interrupt 10h in RAM that puts a 'Q' and a 01h into the first cells,
// which the terminal then shows too, the 01h as its glyph: no cell ever
// reaches the terminal as a control byte.
TEST(Terminal, WhatAnInterruptHandlerWritesReachesTheTerminal) {
    PtyTerminal terminal(25, 80);
    // 0000:0600: mov ax,0B800h; mov es,ax; mov byte es:[0],'Q';
    // mov byte es:[2],01h; iret
    terminal.start("adaptid", {}, R"({"memory": [{"at": "0000:0040", "bytes": "00 06 00 00"},
        {"at": "0000:0600", "bytes": "B8 00 B8 8E C0 26 C6 06 00 00 51 26 C6 06 02 00 01 CF"}]})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row(1).substr(0, 4), "Q\u263A");  // the glyph of 01h
    EXPECT_EQ(terminal.received().find('\x01'), std::string::npos);
}

// What a print operation sent is held back at most a frame: a program
// that goes on working without printing has it on the terminal long
// before its next output or its end.
TEST(Terminal, OutputIsNotHeldWhileTheProgramWorksOn) {
    PtyTerminal terminal(25, 80);
    const auto start = std::chrono::steady_clock::now();
    terminal.start(std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps", {"PRINT SPIN PRINT"});
    ASSERT_TRUE(terminal.wait_for_text("line 1", 1500));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(terminal.wait_for_exit(0), -1);  // still working
    EXPECT_FALSE(terminal.wait_for_text("line 2", 100));
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_TRUE(terminal.wait_for_text("line 2", 1000));
}

// Cells in colours, written by the video ROM: one run of cells on the
// terminal, each colour sent where it changes and once only, a glyph of
// several bytes among them.
TEST(Terminal, ColoursChangeWithinARunOfCells) {
    if (!pc::firmware::guest_emulator_built() || !std::filesystem::exists("/usr/share/seabios/vgabios-stdvga.bin"))
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no video ROM image";
    struct Cell {
        const char* hex;  // character, then attribute
        std::string sent;
    };
    const Cell cells[] = {
        {"411E", "\x1b[0;1;33;44mA"},   // bright yellow on blue
        {"B01E", "\xE2\x96\x91"},        // the same colours: none sent again
        {"424F", "\x1b[0;1;37;41mB"},   // bright white on red
        {"4370", "\x1b[0;30;47mC"},     // black on light grey
        {"448C", "\x1b[0;1;5;31;40mD"}, // blinking bright red on black
        {"4507", "\x1b[0mE"},           // plain again
    };
    std::string step = "ROMCELLS:", expected;
    for (const Cell& cell : cells) {
        step += cell.hex;
        expected += cell.sent;
    }
    PtyTerminal terminal(25, 80);
    terminal.set_environment("LC_ALL", "C.UTF-8");
    terminal.start(std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps", {step});
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_NE(terminal.received().find(expected), std::string::npos) << terminal.received();
}
