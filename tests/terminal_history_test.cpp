// The programs in a shell on a real terminal, where its history and the
// shell's input matter: nothing the user had on the terminal or typed is
// lost.
#include <gtest/gtest.h>

#include <string>

#include "support/tmux_session.hpp"
#include "support/required.hpp"

using q7test::TmuxSession;

namespace {

const char* const title = "Q7 Demo of reading the RTC Date using interrupts";

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

#define SKIP_WITHOUT_TMUX() \
    if (!TmuxSession::available()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "tmux is not installed"

}  // namespace

TEST(TerminalHistory, ClearKeepsTheEarlierLinesInHistory) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(25, 80);
    session.type("for i in $(seq 1 20); do echo earlier line $i; done");
    ASSERT_TRUE(session.wait_for("earlier line 20"));
    session.type("rtcday");
    ASSERT_TRUE(session.wait_for("Day.........:"));
    const std::string history = session.history();
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(count_of(history, "earlier line " + std::to_string(i) + "\n"), 1u) << i;
    EXPECT_LT(history.find("earlier line 20\n"), history.find(title));
}

TEST(TerminalHistory, LineTypedAheadReachesTheShell) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(25, 80);
    // Typed while the shell still sleeps, before the program starts.
    session.type("sleep 0.3; rtcday");
    session.type("echo typed ahead | tr a-z A-Z");
    ASSERT_TRUE(session.wait_for("TYPED AHEAD"));
    const std::string history = session.history();
    EXPECT_LT(history.find(title), history.find("TYPED AHEAD"));
}

TEST(TerminalHistory, PagerAndPipeGetTheLinesAndTheTerminalKeepsItsOwn) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(25, 80);
    session.type("echo before the pipe");
    session.type("rtcday | tr -d '\\r' | head -3 | tail -1");
    ASSERT_TRUE(session.wait_for("Year........:"));
    const std::string history = session.history();
    EXPECT_EQ(count_of(history, "\nbefore the pipe\n"), 1u);
    EXPECT_EQ(history.find(title), std::string::npos);  // nothing was drawn
}
