#pragma once
// The user's terminal while a program runs. When standard output is the
// controlling terminal: in raw modes for the run, and given back as it was
// when the run ends, however it ends (a signal that ends it included):
// modes, scroll region, colours, cursor, and the keys typed ahead that the
// run read but did not use; while the program is stopped (Ctrl+Z) the
// terminal is the shell's, as it was. When standard output is another
// terminal (su -c, setsid, a terminal handed to a service), it is not the
// run's to take: it gets plain lines, as a terminal without cursor
// addressing does, and its modes and keys are left to its owner.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "pc/screen/terminal_glyphs.hpp"

namespace pc::terminal {

struct TerminalSize {
    int columns = 80;
    int rows = 25;
};

class Terminal {
public:
    // Empty when standard output is no terminal: a file, a pipe, another
    // device, or closed.
    static std::unique_ptr<Terminal> open_if_display();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether its terminfo entry can address the cursor; a terminal that
    // cannot (TERM=dumb), or is not the controlling one, gets plain lines only.
    bool addresses_cursor() const { return addresses_cursor_; }
    // Whether keys are read from it: only from the controlling terminal.
    bool takes_keys() const { return controlling_; }
    TerminalSize size() const { return size_; }
    // Reads the size again; true when it changed since the last look.
    bool size_changed();
    // True once after the terminal said its size changed (SIGWINCH), its
    // size then read again; even when it is the size last seen, as a size
    // that went and came back may have left the terminal's rows elsewhere.
    bool resized();
    // True once after the program went on from a stop (Ctrl+Z, SIGTSTP,
    // SIGSTOP): the terminal has the run's modes again, if the program is
    // in the foreground, and shows what the shell left on it.
    bool continued();

    // Asks where the cursor stands (1-based row and column); empty when the
    // terminal does not say so in time, cannot, or has keys waiting that
    // the question would be read with.
    std::optional<std::pair<int, int>> cursor_position();

    // Sent with what follows within a frame (pc/screen/terminal_guard.hpp),
    // at once before the run reads from the terminal, and at the end.
    void write(std::string_view bytes);
    // How the PC's character `code` is written there, in the terminal's
    // character set.
    std::string_view glyph(uint8_t code) const { return glyphs_.glyph(code); }
    // What ends a line of plain text there: LF where the terminal's own
    // output processing makes it CR LF, else CR LF.
    std::string_view line_end() const;

    // Keys: whether one is waiting, and the next one within `timeout` (for
    // ever when empty). Empty when none came or the terminal is gone.
    bool key_waiting();
    std::optional<uint8_t> read_key(std::optional<std::chrono::milliseconds> timeout);
    bool gone() const { return gone_; }

    // The terminal is drawn on as a screen: at the end, however the run
    // ends, it gets its scroll region, colours and a visible cursor back,
    // the cursor at the 1-based place last set here; at an end by a
    // signal, at the start of the line below `signal_end_row` when that is
    // not 0 (pc/screen/terminal_guard.hpp).
    void draw_as_screen();
    // Asked after every presentation: what is as it was costs a compare.
    void set_restore_cursor(int row, int column, int signal_end_row = 0) {
        if (drawn_ && (signal_end_row != signal_end_row_ || row != restore_row_ || column != restore_column_))
            change_restore_cursor(row, column, signal_end_row);
    }

private:
    Terminal(int fd, const termios& modes, bool controlling, bool addresses_cursor, bool reports_cursor);
    bool read_some(int timeout_ms);
    bool take_answer(int& row, int& column);
    bool answer_may_follow() const;
    void consume_late_answer();
    void hand_back_typed_keys();
    void write_all(const char* bytes, size_t length);
    void change_restore_cursor(int row, int column, int signal_end_row);

    int fd_;
    TerminalGlyphs glyphs_ = TerminalGlyphs::for_environment();
    termios saved_modes_;
    bool controlling_;
    bool addresses_cursor_;
    bool reports_cursor_;
    TerminalSize size_;
    bool gone_ = false;
    bool drawn_ = false;
    int restore_row_ = 0, restore_column_ = 0;  // where the cursor is put back
    int signal_end_row_ = 0;
    std::string typed_keys_;  // read with other answers, not yet used
    // A position query sent and not answered yet: its answer is consumed
    // wherever it turns up, never left for the shell.
    std::optional<std::chrono::steady_clock::time_point> answer_due_;
};

}  // namespace pc::terminal
