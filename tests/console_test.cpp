// The console's layout rules over the cell model and the stream.
#include <gtest/gtest.h>

#include <string>

#include "common/console.hpp"
#include "pc/screen/text_screen.hpp"
#include "support/machine_fixture.hpp"

using q7test::MachineFixture;
using q7test::ProgramEnded;

namespace {

// Checks where printed items land, both on the cell screen and in the redirected byte stream. Each
// test boots a machine from a JSON description, prints through print_text, print_int or
// print_long, then reads the result back with screen_row and cursor, or from the stream text. A
// boot has to come before any printing, and tests that try several cases boot again for each so
// that one case's cells and cursor don't reach the next. The error tests catch ProgramEnded,
// because a raised error ends the program instead of returning.
const char* const on_screen = R"({"console": {"output": "console", "input": "console"}})";
const char* const on_stream = R"({"console": {"output": "redirected", "input": "console"}})";

std::string blanks(size_t n) { return std::string(n, ' '); }
// The text must not be longer than width: the subtraction is unsigned, so a longer text would ask
// for an enormous run of blanks instead of none.
std::string padded(const std::string& text, size_t width = 80) { return text + blanks(width - text.size()); }

}  // namespace

// The first place is a blank or a minus sign, so 7 gives " 7" and -12 gives "-12". There is no
// trailing blank here; the print calls add it. The lowest 32-bit value is written as a subtraction
// because 2147483648 does not fit an int literal.
TEST(NumberText, SignPlaceThenDigits) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, " 0"}, {7, " 7"}, {-12, "-12"}, {-32768, "-32768"}, {32767, " 32767"},
        {2147483647, " 2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

class ConsoleScreen : public MachineFixture {};

TEST_F(ConsoleScreen, ItemThatDoesNotFitStartsANewLine) {
    // Starting column, length, whether the item moves to the next row.
    const struct {
        int column;
        size_t length;
        bool moves;
    } cases[] = {
        {75, 6, false}, {75, 7, true}, {1, 80, false}, {1, 100, false}, {2, 79, false}, {2, 80, true}, {80, 1, false},
    };
    for (const auto& c : cases) {
        boot(on_screen);
        // An item stays when column + length - 1 is at most 80: from column 75, six characters end
        // at 80 and stay, seven would end at 81 and move. From column 1 a new line would gain
        // nothing, so even 100 characters start where they are and wrap.
        move_cursor(3, int16_t(c.column));
        print_text(std::string(c.length, 'x'), PrintEnd::Stay);
        EXPECT_EQ(screen_row(3)[size_t(c.column - 1)] == 'x', !c.moves) << c.column << "/" << c.length;
        // Row 4 can start with an x for two reasons: the whole item moved there, or it wrapped. 1
        // + 100 = 101 is over 81 and wraps, while 1 + 80 = 81 just fills row 3 and leaves row 4
        // blank.
        EXPECT_EQ(screen_row(4)[0] == 'x', c.moves || c.column + c.length > 81) << c.column << "/" << c.length;
    }
}

TEST_F(ConsoleScreen, FullLineThenNewLineMovesDownOnce) {
    boot(on_screen);
    // Filling column 80 must not move down a row by itself, or the line end that follows would
    // leave row 2 empty and put "next" on row 3.
    print_text(std::string(80, 'a'), PrintEnd::NewLine);
    print_text("next", PrintEnd::NewLine);
    EXPECT_EQ(screen_row(1), std::string(80, 'a'));
    EXPECT_EQ(screen_row(2), padded("next"));
}

TEST_F(ConsoleScreen, LongTextWrapsAtTheLastColumn) {
    boot(on_screen);
    print_text(std::string(100, 'b'), PrintEnd::NewLine);
    EXPECT_EQ(screen_row(1), std::string(80, 'b'));
    EXPECT_EQ(screen_row(2), padded(std::string(20, 'b')));
    int row, column;
    cursor(row, column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 1);
}

TEST_F(ConsoleScreen, EmptyTextNeverStartsALineByItself) {
    boot(on_screen);
    print_text("", PrintEnd::NewLine);      // an empty line
    print_text("abc", PrintEnd::Stay);
    print_text("", PrintEnd::NewLine);      // just ends "abc"
    print_text("d", PrintEnd::NewLine);
    EXPECT_EQ(screen_row(1), blanks(80));
    EXPECT_EQ(screen_row(2), padded("abc"));
    EXPECT_EQ(screen_row(3), padded("d"));
}

TEST_F(ConsoleScreen, NumbersCarryTheirBlanks) {
    boot(on_screen);
    print_int(0, PrintEnd::Stay);
    print_int(-32768, PrintEnd::Stay);
    print_long(2147483647, PrintEnd::NewLine);
    EXPECT_EQ(screen_row(1), padded(" 0 -32768  2147483647 "));
}

TEST_F(ConsoleScreen, ZonesAreFourteenColumnsAndNoSixthZone) {
    boot(on_screen);
    // Zones start at columns 1, 15, 29, 43 and 57. "Previous" starts at 29 and leaves the cursor
    // at 37, so its zone move goes to 43, and "New" then goes from 46 to 57.
    print_text("Name", PrintEnd::NextZone);
    int row, column;
    cursor(row, column);
    EXPECT_EQ(column, 15);
    print_text("Size", PrintEnd::NextZone);
    cursor(row, column);
    EXPECT_EQ(column, 29);
    print_text("Previous", PrintEnd::NextZone);
    print_text("New", PrintEnd::NextZone);
    cursor(row, column);
    EXPECT_EQ(column, 57);
    print_text("x", PrintEnd::NextZone);  // from column 57 there is no zone left
    cursor(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
    print_text("", PrintEnd::NextZone);  // a zone move from column 1 writes 14 blanks
    cursor(row, column);
    EXPECT_EQ(column, 15);
    EXPECT_EQ(screen_row(1), padded("Name          Size          Previous      New           x"));
}

TEST_F(ConsoleScreen, ItemEndingAtColumn56StartsANewLineOnZoneMove) {
    boot(on_screen);
    // 42 characters leave the cursor at column 43, itself a zone start, and the move still goes a
    // full zone on to 57. 56 characters leave it at 57, the last zone, so the same move starts a
    // new line.
    print_text(std::string(42, 'z'), PrintEnd::NextZone);
    int row, column;
    cursor(row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 57);
    boot(on_screen);
    print_text(std::string(56, 'z'), PrintEnd::NextZone);
    cursor(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(ConsoleScreen, FortyColumnsReachOnlyTheSecondZone) {
    boot(R"({"screen": {"columns": 40}, "console": {"output": "console"}})");
    print_text("a", PrintEnd::NextZone);
    int row, column;
    cursor(row, column);
    EXPECT_EQ(column, 15);
    // From column 16 the next zone would start at 29 and need columns up to 42, more than the 40
    // there are, so the move goes to a new line.
    print_text("b", PrintEnd::NextZone);
    cursor(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(ConsoleScreen, TextAreaScrollsAndTheLastRowStays) {
    boot(R"({"screen": {"lines": [], "cursor": [1, 1]}, "console": {"output": "console"}})");
    // Written straight into the cell, outside the scrolling rows 1 to 24, to show that scrolling
    // leaves row 25 alone.
    screen().put_cell(25, 1, '#', 0x07);
    for (int i = 1; i <= 30; ++i) print_text("line " + std::to_string(i), PrintEnd::NewLine);
    EXPECT_EQ(screen_row(1), padded("line 8"));
    EXPECT_EQ(screen_row(23), padded("line 30"));
    EXPECT_EQ(screen_row(24), blanks(80));
    EXPECT_EQ(screen_row(25), padded("#"));
    int row, column;
    cursor(row, column);
    EXPECT_EQ(row, 24);
}

TEST_F(ConsoleScreen, StartOnTheLastRowScrollsOnceAtFirstUse) {
    std::string lines = "[";
    for (int i = 1; i <= 25; ++i) lines += std::string(i > 1 ? "," : "") + "\"row " + std::to_string(i) + "\"";
    lines += "]";
    boot(R"({"screen": {"lines": )" + lines + R"(, "cursor": [25, 5]}, "console": {"output": "console"}})");
    EXPECT_EQ(screen_row(1), padded("row 1"));  // nothing happens before the screen is used
    // The first print scrolls rows 1 to 24 up once and brings the cursor to row 24 with its column
    // kept, hence the four blanks before "here".
    print_text("here", PrintEnd::Stay);
    EXPECT_EQ(screen_row(1), padded("row 2"));
    EXPECT_EQ(screen_row(23), padded("row 24"));
    EXPECT_EQ(screen_row(24), padded("    here"));
    EXPECT_EQ(screen_row(25), padded("row 25"));
}

TEST_F(ConsoleScreen, ClearScreenBlanksEveryRowAndHomesTheCursor) {
    boot(R"({"screen": {"lines": ["top"], "cursor": [10, 10]}, "console": {"output": "console"}})");
    // The last row is outside the scrolling area but not outside a clear: both the character and
    // its attribute 1Fh must go back to blank and 07h.
    screen().put_cell(25, 80, '#', 0x1F);
    clear_screen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen_row(row), blanks(80)) << row;
    EXPECT_EQ(screen().cell_attribute(25, 80), 0x07);
    int row, column;
    cursor(row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
}

TEST_F(ConsoleScreen, MoveCursorAcceptsTheScreenAndRejectsTheRest) {
    const struct {
        int row, column;
        bool accepted;
    } cases[] = {{25, 1, true}, {24, 80, true}, {1, 1, true}, {26, 1, false},
                 {0, 1, false}, {1, 81, false}, {1, 0, false}, {-1, 1, false}};
    for (const auto& c : cases) {
        // Output is redirected so that the error report can be read from the stream and no key is
        // waited for.
        boot(on_stream);
        // -1 stands for a call that returned normally; a rejected position ends the program with
        // 255.
        int exit_code = -1;
        try {
            move_cursor(int16_t(c.row), int16_t(c.column));
        } catch (const ProgramEnded& ended) {
            exit_code = ended.exit_code;
        }
        EXPECT_EQ(exit_code, c.accepted ? -1 : 255) << c.row << "," << c.column;
        if (!c.accepted) {
            EXPECT_EQ(stream.substr(0, 36), "\r\nIllegal function call in module Q7");
            EXPECT_EQ(stream.substr(stream.size() - 2), "\r\n");
            EXPECT_EQ(stream.find("Press any key"), std::string::npos);
        }
    }
}

TEST_F(ConsoleScreen, NewLineOnTheLastRowScrollsTheAreaAndComesUp) {
    boot(on_screen);
    print_text("first", PrintEnd::NewLine);
    move_cursor(25, 1);
    print_text("bottom", PrintEnd::NewLine);
    EXPECT_EQ(screen_row(25), padded("bottom"));  // never scrolled
    EXPECT_EQ(screen_row(1), blanks(80));         // "first" moved out of row 1
    int row, column;
    cursor(row, column);
    EXPECT_EQ(row, 24);
}

TEST_F(ConsoleScreen, ErrorReportOnTheScreenWaitsForAKey) {
    // The keyboard entry supplies keys for the wait that ends an error report on the screen.
    boot(R"({"console": {"output": "console", "input": "console"}, "keyboard": "ab"})");
    print_text("before", PrintEnd::NewLine);
    int exit_code = -1;
    try {
        raise_error(6);
    } catch (const ProgramEnded& ended) {
        exit_code = ended.exit_code;
    }
    EXPECT_EQ(exit_code, 255);
    EXPECT_EQ(screen_row(1), padded("before"));
    EXPECT_EQ(screen_row(2), blanks(80));
    // The comparison stops before the address digits, which depend on the source line of the call.
    EXPECT_EQ(screen_row(3).substr(0, 33), "Overflow in module Q7TESTS  at ad");
    EXPECT_EQ(screen_row(4), blanks(80));
    EXPECT_EQ(screen_row(5), padded("Press any key to return to system"));
    EXPECT_EQ(stream, "");
}

class ConsoleStream : public MachineFixture {};

TEST_F(ConsoleStream, LinesEndInCrLfAndZoneBlanksAreWritten) {
    boot(on_stream);
    print_text("Name", PrintEnd::NextZone);
    print_long(1234, PrintEnd::NextZone);
    print_text("", PrintEnd::NewLine);
    // The stream has no last column to wrap at: 100 characters go out unbroken, where the screen
    // would split them after 80.
    print_text(std::string(100, 'x'), PrintEnd::NewLine);
    EXPECT_EQ(stream, "Name          " " 1234         \r\n" + std::string(100, 'x') + "\r\n");
}

TEST_F(ConsoleStream, LinesGoOutAsTheyEndAndTheStartOfTheNextWaits) {
    // What each print has sent to the stream by the time it returns.
    const struct {
        const char* text;
        PrintEnd end;
        const char* sent;
    } steps[] = {
        {"Name", PrintEnd::NextZone, ""},
        {"a\r\nb", PrintEnd::Stay, "Name          a\r\n"},
        {"c", PrintEnd::NextZone, ""},
        {"", PrintEnd::NewLine, "bc         \r\n"},  // the column counted every byte printed since "Name"
        {"x\r\ny\r\n", PrintEnd::Stay, "x\r\ny\r\n"},
        {"", PrintEnd::NewLine, "\r\n"},
    };
    boot(on_stream);
    for (const auto& step : steps) {
        const size_t before = stream.size();
        // Line ends inside a text don't reset the column. "Name" and its blanks make 14, "a", CR,
        // LF and "b" bring it to 18 and "c" to 19, so the zone move adds 9 blanks to reach 28.
        print_text(step.text, step.end);
        EXPECT_EQ(stream.substr(before), step.sent) << step.text;
    }
}

TEST_F(ConsoleStream, NumbersCarryTheirSignPlaceAndBlank) {
    boot(on_stream);
    print_int(0, PrintEnd::Stay);
    print_int(-32768, PrintEnd::Stay);
    print_long(-2147483647 - 1, PrintEnd::Stay);
    print_long(2147483647, PrintEnd::NewLine);
    // The blank after the last number shows here, while on the screen it can't be told from the
    // row's padding.
    EXPECT_EQ(stream, " 0 -32768 -2147483648  2147483647 \r\n");
}

TEST_F(ConsoleStream, ClearScreenAndMoveCursorAddNothing) {
    boot(R"({"screen": {"lines": ["old"]}, "console": {"output": "redirected"}})");
    print_text("one", PrintEnd::NewLine);
    clear_screen();
    // The move goes to column 1 of another row, yet "two" must follow "one" in the stream without
    // an extra line end.
    move_cursor(4, 1);
    print_text("two", PrintEnd::NewLine);
    EXPECT_EQ(stream, "one\r\ntwo\r\n");
    EXPECT_EQ(screen_row(1), blanks(80));  // the screen itself was cleared
}

TEST_F(ConsoleStream, ItemsAfterALongLinePlaceByTheStreamColumn) {
    boot(on_stream);
    // 300 is 44 in eight bits, so a column kept in one byte would wrongly find room for "z" on
    // this line.
    print_text(std::string(300, 'y'), PrintEnd::Stay);  // longer than 255: still from column 1
    print_text("z", PrintEnd::NewLine);                   // past the width: a new line first
    EXPECT_EQ(stream, std::string(300, 'y') + "\r\nz\r\n");
}

TEST_F(ConsoleStream, ErrorAddressNamesTheCallingLine) {
    boot(on_stream);
    // The offset must lead exactly to the raise_error line; adding or removing a line between the
    // two breaks the test.
    const unsigned line = __LINE__ + 3;
    int exit_code = -1;
    try {
        raise_error(13);
    } catch (const ProgramEnded& ended) {
        exit_code = ended.exit_code;
    }
    EXPECT_EQ(exit_code, 255);
    char expected[5];
    std::snprintf(expected, sizeof expected, "%04X", line);
    EXPECT_EQ(stream.substr(0, 40), "\r\nType mismatch in module Q7TESTS  at ad");
    EXPECT_EQ(stream.substr(stream.size() - 6), std::string(expected) + "\r\n") << stream;
}
