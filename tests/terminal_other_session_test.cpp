// Standard output on a terminal that is not the program's controlling
// terminal (su -c, setsid, a terminal handed to a service): the program
// cannot take such a terminal as its screen, yet what it prints reaches
// the user there, as plain lines, and the terminal is left as it was.
#include <gtest/gtest.h>

#include <termios.h>

#include <ostream>

#include "support/pty_terminal.hpp"
#include "support/run_program.hpp"

using q7test::ProgramSession;
using q7test::PtyTerminal;

namespace {

struct OtherSession {
    const char* name;
    ProgramSession session;
};

void PrintTo(const OtherSession& c, std::ostream* out) { *out << c.name; }

class OutputOnAnotherTerminal : public ::testing::TestWithParam<OtherSession> {};

void expect_same_modes(const termios& before, const termios& after) {
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
}

}  // namespace

// The lines a terminal without cursor addressing gets, and nothing else:
// no query, no escape sequence, no wait for a key.
TEST_P(OutputOnAnotherTerminal, RtcdayPrintsItsLines) {
    PtyTerminal terminal(25, 80);
    terminal.set_program_session(GetParam().session);
    const termios before = terminal.modes();
    terminal.start("rtcday", {}, R"({"clock": {"date": "1999-01-02"}})");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.received(),
              q7test::crlf_lines({"Q7 Demo of reading the RTC Date using interrupts", "", "",
                                  "Century.....:  19", "Year........:  99", "Month.......:  01",
                                  "Day.........:  02"}));
    expect_same_modes(before, terminal.modes());
}

// A run-time error's key prompt, which waits for a key on the controlling
// terminal, is shown and does not wait on a terminal the run may not read.
TEST_P(OutputOnAnotherTerminal, ErrorReportIsShownAndDoesNotWait) {
    PtyTerminal terminal(25, 80);
    terminal.set_program_session(GetParam().session);
    const termios before = terminal.modes();
    terminal.start("hexpeek", {"47104:0"});  // the decimal segment does not fit: run-time error 6
    EXPECT_EQ(terminal.wait_for_exit(), 255);
    EXPECT_NE(terminal.received().find("Overflow in module HEXPEEK  at address "), std::string::npos);
    EXPECT_NE(terminal.received().find("Press any key to return to system"), std::string::npos);
    EXPECT_EQ(terminal.received().find('\x1b'), std::string::npos);
    expect_same_modes(before, terminal.modes());
    EXPECT_EQ(terminal.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, OutputOnAnotherTerminal,
                         ::testing::Values(OtherSession{"new_session_as_su_and_setsid_start_it",
                                                        ProgramSession::new_session},
                                           OtherSession{"terminal_handed_to_a_service",
                                                        ProgramSession::terminal_of_nobody}),
                         [](const auto& info) { return std::string(info.param.name); });
