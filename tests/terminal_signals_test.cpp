// Signals on a real (pseudo-)terminal: every signal that ends a program
// gives the terminal back first; a stop gives it back while the program
// is stopped, and going on takes it again and draws the screen afresh;
// Ctrl+\ ends a run from the keyboard and Ctrl+C does nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "pc/firmware/x86emu_cpu.hpp"
#include "support/pty_terminal.hpp"
#include "support/required.hpp"

using q7test::PtyTerminal;

namespace {

const char* const overflow = "47104:0";  // run-time error 6: the key prompt waits
const char* const prompt = "Press any key to return to system";

void expect_given_back(const PtyTerminal& terminal, const std::string& what) {
    const termios modes = terminal.modes();
    EXPECT_TRUE(modes.c_lflag & ECHO) << what;
    EXPECT_TRUE(modes.c_lflag & ICANON) << what;
    EXPECT_TRUE(modes.c_lflag & ISIG) << what;
    EXPECT_TRUE(terminal.cursor_visible()) << what;
    // The scroll region is the whole terminal again.
    EXPECT_NE(terminal.received().rfind("\x1b[r"), std::string::npos) << what;
}

void expect_taken(const PtyTerminal& terminal, const std::string& what) {
    const termios modes = terminal.modes();
    EXPECT_FALSE(modes.c_lflag & ECHO) << what;
    EXPECT_FALSE(modes.c_lflag & ICANON) << what;
    EXPECT_FALSE(terminal.cursor_visible()) << what;
}

int row_showing(const PtyTerminal& terminal, const std::string& text) {
    for (int r = 25; r >= 1; --r)
        if (terminal.row(r) == text) return r;
    return 0;
}

// What the shell says next (its "Quit", its prompt) stands on a line of
// its own: the cursor is at the start of the line below the key prompt.
void expect_below_the_prompt(PtyTerminal& terminal, const std::string& what) {
    const int prompt_row = row_showing(terminal, prompt);
    ASSERT_GT(prompt_row, 0) << what;
    EXPECT_EQ(terminal.cursor_row(), std::min(prompt_row + 1, 25)) << what;
    EXPECT_EQ(terminal.cursor_column(), 1) << what;
    EXPECT_EQ(terminal.row(terminal.cursor_row()), "") << what;
    terminal.show("Quit\r\n");
    EXPECT_GT(row_showing(terminal, prompt), 0) << what;
    EXPECT_GT(row_showing(terminal, "Quit"), 0) << what;
}

int rows_showing(const PtyTerminal& terminal, const std::string& text) {
    int count = 0;
    for (int r = 1; r <= 25; ++r) count += terminal.row(r) == text;
    return count;
}

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* out) { *out << signal.name; }

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

}  // namespace

TEST_P(EndingSignals, GiveTheTerminalBack) {
    const EndingSignal& c = GetParam();
    PtyTerminal terminal(25, 80);
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text(prompt));
    expect_taken(terminal, c.name);
    terminal.send_signal(c.number);
    EXPECT_EQ(terminal.wait_for_exit(), 128 + c.number);
    expect_given_back(terminal, c.name);
    expect_below_the_prompt(terminal, c.name);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(EndingSignal{"TERM", SIGTERM}, EndingSignal{"HUP", SIGHUP},
                                           EndingSignal{"QUIT", SIGQUIT}, EndingSignal{"USR1", SIGUSR1},
                                           EndingSignal{"USR2", SIGUSR2}, EndingSignal{"ALRM", SIGALRM},
                                           EndingSignal{"VTALRM", SIGVTALRM}, EndingSignal{"PROF", SIGPROF},
                                           EndingSignal{"XCPU", SIGXCPU}, EndingSignal{"XFSZ", SIGXFSZ},
                                           EndingSignal{"IO", SIGIO}, EndingSignal{"PWR", SIGPWR},
                                           EndingSignal{"ABRT", SIGABRT}, EndingSignal{"real_time_first", SIGRTMIN},
                                           EndingSignal{"real_time_last", SIGRTMAX}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the break key stays DOS's own (here a DOS handler in RAM keeps the
// program from taking it: it swallows AH = 25h and passes every other
// request on to DOS's entry), an interrupt signal sent by another process
// ends the run, and the terminal is given back first.
TEST(EndingSignalsWithDosBreakHandler, InterruptGivesTheTerminalBack) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const char* const keeps_the_break_key =
        R"({"memory": [{"at": "0000:0084", "bytes": "00000006"},)"
        R"( {"at": "0600:0000", "bytes": "80FC25 7501 CF EA84017000"}]})";
    PtyTerminal terminal(25, 80);
    terminal.start("hexpeek", {overflow}, keeps_the_break_key);
    ASSERT_TRUE(terminal.wait_for_text(prompt));
    expect_taken(terminal, "INT");
    terminal.send_signal(SIGINT);
    EXPECT_EQ(terminal.wait_for_exit(), 128 + SIGINT);
    expect_given_back(terminal, "INT");
}

namespace {

struct Earlier {
    const char* name;
    int lines;  // the shell's lines above the command
};

void PrintTo(const Earlier& earlier, std::ostream* out) { *out << earlier.name; }

class CtrlBackslash : public ::testing::TestWithParam<Earlier> {};

}  // namespace

// The prompt's row is the last the screen shows: on a terminal full of
// earlier lines, the quit leaves the cursor on a new line at its foot.
TEST_P(CtrlBackslash, EndsTheRunAndGivesTheTerminalBackBelowThePrompt) {
    PtyTerminal terminal(25, 80);
    for (int i = 1; i <= GetParam().lines; ++i) terminal.show("earlier " + std::to_string(i) + "\r\n");
    terminal.show("$ hexpeek 47104:0\r\n");
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text(prompt));
    terminal.type("\x1c");  // Ctrl+\: the terminal's quit key
    EXPECT_EQ(terminal.wait_for_exit(), 128 + SIGQUIT);
    expect_given_back(terminal, "Ctrl+\\");
    expect_below_the_prompt(terminal, "Ctrl+\\");
}

INSTANTIATE_TEST_SUITE_P(Terminals, CtrlBackslash,
                         ::testing::Values(Earlier{"fresh", 0}, Earlier{"full", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalKeys, CtrlCIsAKeyThatStopsNothing) {
    PtyTerminal terminal(25, 80);
    terminal.run_as_job();
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text(prompt));
    EXPECT_EQ(terminal.wait_for_exit(500), -1);  // past the pause that drops keys typed early
    terminal.type("\x03");  // reaches the key prompt as its key
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    expect_given_back(terminal, "Ctrl+C");
}

namespace {

struct Stop {
    const char* name;
    const char* keys;  // typed; or else
    int signal_number;  // sent
};

void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class Stops : public ::testing::TestWithParam<Stop> {};

}  // namespace

// While stopped, the terminal is the shell's; after it has written there
// (the shell's job report and prompt), going on draws the screen afresh,
// the shell's lines moved into the history, and the run goes on waiting
// for its key.
TEST_P(Stops, GiveTheTerminalBackAndTakeItAgainOnContinue) {
    const Stop& c = GetParam();
    PtyTerminal terminal(25, 80);
    terminal.run_as_job();
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text(prompt));
    EXPECT_EQ(terminal.wait_for_exit(300), -1);
    if (*c.keys) terminal.type(c.keys);
    else terminal.send_signal(c.signal_number);
    ASSERT_TRUE(terminal.wait_for_stop()) << c.name;
    expect_given_back(terminal, c.name);
    terminal.show("\r\n[1]+  Stopped                 hexpeek 47104:0\r\n$ fg\r\nhexpeek 47104:0\r\n");

    terminal.send_signal(SIGCONT);
    EXPECT_EQ(terminal.wait_for_exit(800), -1);  // drawn afresh, waiting for its key again
    expect_taken(terminal, c.name);
    EXPECT_EQ(rows_showing(terminal, prompt), 1);
    bool report_shown = false;
    for (int r = 1; r <= 25; ++r) report_shown |= terminal.row(r).rfind("Overflow in module HEXPEEK", 0) == 0;
    EXPECT_TRUE(report_shown);
    EXPECT_EQ(rows_showing(terminal, "$ fg"), 0);  // the shell's lines went up into the history
    terminal.type("x");
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    expect_given_back(terminal, c.name);
}

INSTANTIATE_TEST_SUITE_P(Ways, Stops,
                         ::testing::Values(Stop{"ctrl_z", "\x1a", 0}, Stop{"sigtstp", "", SIGTSTP}),
                         [](const auto& info) { return std::string(info.param.name); });
