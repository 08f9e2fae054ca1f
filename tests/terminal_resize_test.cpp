// A terminal resized while a program prints: whatever the terminal did
// with its rows (dropped them at the top, kept them, gave them back), it
// ends up showing exactly the program's screen, as a run that was never
// resized leaves it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/pty_terminal.hpp"

using q7test::PtyTerminal;

namespace {

const std::string screen_steps = std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps";

struct Size {
    int rows, columns;
};

struct ResizeCase {
    const char* name;
    Size smaller, larger;
    // Both changes within one pause of the program, so that it never
    // prints at the smaller size and finds the size it knew.
    bool both_in_one_pause;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class ResizeWhilePrinting : public ::testing::TestWithParam<ResizeCase> {};

struct Shown {
    std::vector<std::string> rows;
    int cursor_row, cursor_column;
};

Shown shown(const PtyTerminal& terminal, int rows) {
    Shown s{{}, terminal.cursor_row(), terminal.cursor_column()};
    for (int r = 1; r <= rows; ++r) s.rows.push_back(terminal.row(r));
    return s;
}

}  // namespace

TEST_P(ResizeWhilePrinting, ShrinkThenGrowLeavesExactlyTheScreen) {
    const ResizeCase& c = GetParam();
    Shown expected;
    {
        PtyTerminal terminal(25, 80);
        terminal.start(screen_steps, {"LINES:50"});
        ASSERT_EQ(terminal.wait_for_exit(), 0);
        expected = shown(terminal, 25);
    }
    ASSERT_GE(expected.cursor_row, 2);
    ASSERT_EQ(expected.rows[size_t(expected.cursor_row - 2)].rfind("line 50 ", 0), 0u);  // just above the cursor

    PtyTerminal terminal(25, 80);
    terminal.start(screen_steps, {"LINES:30 SPIN LINES:10 SPIN LINES:10"});
    ASSERT_TRUE(terminal.wait_for_text("line 30 "));
    terminal.resize(c.smaller.rows, c.smaller.columns);
    if (!c.both_in_one_pause) {
        ASSERT_TRUE(terminal.wait_for_text("line 40 "));
    }
    terminal.resize(c.larger.rows, c.larger.columns);
    ASSERT_EQ(terminal.wait_for_exit(), 0);

    const Shown after = shown(terminal, c.larger.rows);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(after.rows[size_t(r - 1)], expected.rows[size_t(r - 1)]) << "row " << r;
    for (int r = 26; r <= c.larger.rows; ++r) EXPECT_EQ(after.rows[size_t(r - 1)], "") << "row " << r;
    EXPECT_EQ(after.cursor_row, expected.cursor_row);
    EXPECT_EQ(after.cursor_column, expected.cursor_column);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeWhilePrinting,
    ::testing::Values(ResizeCase{"shorter_then_back", {20, 80}, {25, 80}, false},
                      ResizeCase{"smaller_then_back", {20, 60}, {25, 80}, false},
                      ResizeCase{"smaller_then_larger", {20, 60}, {30, 100}, false},
                      ResizeCase{"shorter_and_back_unseen", {20, 80}, {25, 80}, true}),
    [](const auto& info) { return std::string(info.param.name); });
