// The PC's characters on terminals of other character sets: as UTF-8
// under a UTF-8 locale; under any other, in the locale's character set
// where it has them, else as their ASCII stand-ins. The locales other
// than C, POSIX and C.UTF-8 are made for the test with localedef, into a
// directory of its own (LOCPATH), from Debian's locales package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "support/pty_terminal.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"

using q7test::PtyTerminal;

namespace {

const std::string steps_program = std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps";
// é ░ £ α ß ☺ in the PC's character set: ☺ is 01h, a control byte
// in every character set, which must never reach a terminal as one.
const char* const printed = "BYTES:82B09CE0E101";

struct Charset {
    const char* name;
    const char* locale;  // LC_ALL
    const char* made_from;  // localedef's "-i LOCALE -f CHARMAP", or none for one the system has
    const char* terminal_type;
    std::string expected;  // what the terminal receives for the six
};

void PrintTo(const Charset& c, std::ostream* out) { *out << c.name; }

class TerminalCharsets : public ::testing::TestWithParam<Charset> {};

// Makes `locale` with localedef in a directory of the test's own; empty
// when it cannot (the locale sources are missing).
std::string made_locales(const Charset& c) {
    const std::string directory = q7test::make_temp_directory();
    const q7test::ProgramRun made = q7test::run_shell(std::string("localedef ") + c.made_from + " " +
                                                      q7test::shell_quoted(directory + "/" + c.locale) + " 2>&1");
    return made.exit_code == 0 ? directory : "";
}

}  // namespace

TEST_P(TerminalCharsets, GlyphsInTheLocalesCharacterSet) {
    const Charset& c = GetParam();
    PtyTerminal terminal(25, 80);
    terminal.set_terminal_type(c.terminal_type);
    if (*c.made_from) {
        const std::string locales = made_locales(c);
        if (locales.empty())
            Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed)
                << "cannot make the locale " << c.locale
                << " with localedef: it needs Debian's locales package (./setup.sh --tests installs it)";
        terminal.set_environment("LOCPATH", locales);
    }
    terminal.set_environment("LC_ALL", c.locale);
    terminal.start(steps_program, {printed});
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_NE(terminal.received().find(c.expected), std::string::npos) << terminal.received();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalCharsets,
    ::testing::Values(
        Charset{"utf8", "C.UTF-8", "", "xterm-256color", "\xC3\xA9\xE2\x96\x91\xC2\xA3\xCE\xB1\xC3\x9F\xE2\x98\xBA"},
        Charset{"latin1", "en_US.ISO-8859-1", "-i en_US -f ISO-8859-1", "xterm-256color", "\xE9.\xA3" "a\xDFo"},
        Charset{"greek", "el_GR.ISO-8859-7", "-i el_GR -f ISO-8859-7", "xterm-256color", "e.\xA3\xE1" "Bo"},
        Charset{"c", "C", "", "xterm-256color", "e.LaBo"},
        Charset{"posix", "POSIX", "", "xterm-256color", "e.LaBo"},
        Charset{"latin1_as_plain_lines", "en_US.ISO-8859-1", "-i en_US -f ISO-8859-1", "dumb", "\xE9.\xA3" "a\xDFo\r\n"},
        Charset{"locale_not_installed", "xx_YY.UTF-8", "", "xterm-256color", "e.LaBo"}),
    [](const auto& info) { return std::string(info.param.name); });

// The redirected stream carries the program's own bytes, whatever the
// locale.
TEST(TerminalCharsets, RedirectedStreamKeepsTheProgramsBytes) {
    PtyTerminal terminal(25, 80);
    terminal.set_environment("LC_ALL", "C");
    const std::string file = q7test::make_temp_directory() + "/out";
    terminal.start(steps_program, {printed}, "", file);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(q7test::read_file(file), "\x82\xB0\x9C\xE0\xE1\x01\r\n");
    EXPECT_EQ(terminal.received(), "");
}
