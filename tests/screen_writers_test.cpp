// Every writer of the screen leaves the terminal the same: a scroll or a
// clear made by the video ROM's service moves and keeps what the terminal
// shows exactly as the same change made through the console or DOS's
// teletype, the user's earlier lines included.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pc/firmware/x86emu_cpu.hpp"
#include "support/pty_terminal.hpp"
#include "support/required.hpp"

using q7test::PtyTerminal;

namespace {

const std::string steps_program = std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps";
const char* const built_in_video_rom = "/usr/share/seabios/vgabios-stdvga.bin";

struct SameChange {
    const char* name;
    const char* native_steps;  // through the console or DOS
    const char* rom_steps;     // through interrupt 10h
    const char* terminal_type;
    const char* description = "";  // for the ROM's side
};

// Guest code that calls the ROM. Interrupt 60h's handler at 0000:0600
// scrolls rows 1-24 up one through interrupt 10h (mov ax,0601h; mov
// bx,0700h; xor cx,cx; mov dx,174Fh; int 10h; iret); interrupt 61h's at
// 0000:0610 writes CR and LF through the ROM's teletype (mov ax,0E0Dh;
// int 10h; mov ax,0E0Ah; int 10h; iret).
const char* const guest_calls = R"({"memory": [{"at": "0000:0180", "bytes": "00 06 00 00 10 06 00 00"},
    {"at": "0000:0600", "bytes": "B8 01 06 BB 00 07 31 C9 BA 4F 17 CD 10 CF"},
    {"at": "0000:0610", "bytes": "B8 0D 0E CD 10 B8 0A 0E CD 10 CF"}]})";

void PrintTo(const SameChange& change, std::ostream* out) { *out << change.name; }

class ScreenWriters : public ::testing::TestWithParam<SameChange> {};

struct Seen {
    std::vector<std::string> rows;
    int cursor_row = 0, cursor_column = 0;
    std::string received;
};

// A full terminal, its prompt on the last row, then the program.
Seen run(const char* steps, const char* terminal_type, const char* description) {
    PtyTerminal terminal(25, 80);
    terminal.set_terminal_type(terminal_type);
    for (int i = 1; i < 25; ++i) terminal.show("earlier " + std::to_string(i) + "\r\n");
    terminal.show("$ steps");
    terminal.start(steps_program, {steps}, description);
    Seen seen;
    EXPECT_EQ(terminal.wait_for_exit(), 0) << steps;
    for (int r = 1; r <= 25; ++r) seen.rows.push_back(terminal.row(r));
    seen.cursor_row = terminal.cursor_row();
    seen.cursor_column = terminal.cursor_column();
    seen.received = terminal.received();
    return seen;
}

}  // namespace

TEST_P(ScreenWriters, RomAndConsoleLeaveTheTerminalTheSame) {
    const SameChange& c = GetParam();
    if (!pc::firmware::guest_emulator_built() || !std::filesystem::exists(built_in_video_rom))
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << built_in_video_rom;
    const Seen native = run(c.native_steps, c.terminal_type, "");
    const Seen rom = run(c.rom_steps, c.terminal_type, c.description);
    EXPECT_EQ(rom.rows, native.rows);
    EXPECT_EQ(rom.cursor_row, native.cursor_row);
    EXPECT_EQ(rom.cursor_column, native.cursor_column);
    // Byte for byte: the terminal's history gets the same lines too.
    EXPECT_EQ(rom.received, native.received);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ScreenWriters,
    ::testing::Values(SameChange{"scroll_of_the_text_area", "PRINT PRINT SCROLL", "PRINT PRINT ROMSCROLL", "xterm-256color"},
                      SameChange{"scroll_by_guest_code", "PRINT PRINT SCROLL", "PRINT PRINT INT60", "xterm-256color",
                                 guest_calls},
                      SameChange{"teletype_scroll_by_guest_code", "TELETYPE", "INT61", "xterm-256color", guest_calls},
                      SameChange{"teletype_scroll_at_the_last_row", "TELETYPE", "ROMSTRING", "xterm-256color"},
                      SameChange{"clear_of_the_whole_screen", "PRINT CLEAR", "PRINT ROMCLEAR HOME", "xterm-256color"},
                      SameChange{"clear_by_a_mode_set", "PRINT CLEAR", "PRINT MODESET HOME", "xterm-256color"},
                      SameChange{"scroll_as_plain_lines", "PRINT PRINT SCROLL PRINT", "PRINT PRINT ROMSCROLL PRINT", "dumb"}),
    [](const auto& info) { return std::string(info.param.name); });
