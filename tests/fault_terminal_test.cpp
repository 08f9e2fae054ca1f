// The error report's key prompt on terminals that are slow or mute: one
// that sends nothing for a while before the key, one that never answers
// the cursor-position query, one whose keys come before the prompt. The
// run waits for exactly one key and gives the terminal back.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "support/pty_terminal.hpp"

using q7test::PtyTerminal;

namespace {

const char* const overflow = "47104:0";  // run-time error 6

void expect_restored(const PtyTerminal& terminal, const std::string& what) {
    const termios modes = terminal.modes();
    EXPECT_TRUE(modes.c_lflag & ECHO) << what;
    EXPECT_TRUE(modes.c_lflag & ICANON) << what;
    EXPECT_TRUE(modes.c_lflag & ISIG) << what;
    EXPECT_TRUE(terminal.cursor_visible()) << what;
}

int row_of(const PtyTerminal& terminal, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (terminal.row(r).find(text) != std::string::npos) return r;
    return 0;
}

}  // namespace

TEST(FaultTerminal, KeyPromptWaitsThroughSilenceForOneKey) {
    for (const bool answers : {true, false}) {
        const std::string what = answers ? "answering terminal" : "terminal that never answers the query";
        PtyTerminal terminal(25, 80, answers);
        terminal.start("hexpeek", {overflow});
        ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system")) << what;
        // Nothing from the terminal for a while: the prompt keeps waiting.
        EXPECT_EQ(terminal.wait_for_exit(1500), -1) << what;
        terminal.type("x");
        EXPECT_EQ(terminal.wait_for_exit(), 255) << what;
        const int prompt = row_of(terminal, "Press any key to return to system");
        EXPECT_EQ(terminal.cursor_row(), prompt + 1) << what;
        EXPECT_EQ(terminal.cursor_column(), 1) << what;
        expect_restored(terminal, what);
    }
}

TEST(FaultTerminal, KeysTypedBeforeThePromptDoNotAnswerIt) {
    PtyTerminal terminal(25, 80);
    terminal.type("abc");  // typed ahead, before the program runs
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system"));
    EXPECT_EQ(terminal.wait_for_exit(800), -1);
    terminal.type("\r");
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    expect_restored(terminal, "type-ahead");
}

TEST(FaultTerminal, EndingSignalDuringSilenceGivesTheTerminalBack) {
    for (const bool answers : {true, false}) {
        PtyTerminal terminal(25, 80, answers);
        terminal.start("hexpeek", {overflow});
        ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system"));
        EXPECT_EQ(terminal.wait_for_exit(500), -1);
        terminal.send_signal(SIGTERM);
        EXPECT_EQ(terminal.wait_for_exit(), 128 + SIGTERM);
        expect_restored(terminal, answers ? "answering" : "mute");
        // The scroll region is the whole screen again.
        EXPECT_NE(terminal.received().rfind("\x1b[r"), std::string::npos);
    }
}

TEST(FaultTerminal, LateCursorAnswerDuringThePromptIsNotItsKey) {
    PtyTerminal terminal(25, 80);
    terminal.set_answer_delay_ms(600);  // comes while the prompt waits
    terminal.start("hexpeek", {overflow});
    ASSERT_TRUE(terminal.wait_for_text("Press any key to return to system", 3000));
    EXPECT_EQ(terminal.wait_for_exit(1000), -1);
    terminal.type("x");
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    EXPECT_EQ(terminal.unread_input(), "");
    expect_restored(terminal, "late answer");
}
