#pragma once
// A terminal for tests: a pseudo-terminal whose other end is a libvterm
// screen, so a program runs exactly as on a user's terminal and the test
// reads back cells, cursor and modes.
#include <termios.h>

#include <string>
#include <vector>

typedef struct VTerm VTerm;

namespace q7test {

class PtyTerminal {
public:
    // `answers_queries`: whether the terminal replies to ESC [ 6 n.
    PtyTerminal(int rows, int columns, bool answers_queries = true);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // What earlier programs left on the terminal, fed to the screen before
    // the program starts.
    void show(const std::string& bytes);

    // `output_path`: when not empty, standard output goes to that file
    // while the terminal stays the controlling terminal. `output_closed`:
    // standard output is closed altogether.
    void start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& description_json = "", const std::string& output_path = "",
               bool output_closed = false);
    // The terminal type the program finds in TERM (before start).
    void set_terminal_type(const std::string& type) { terminal_type_ = type; }
    void type(const std::string& keys);
    void send_signal(int signal_number);

    // Pumps output until `text` is on the screen; false after the timeout.
    bool wait_for_text(const std::string& text, int timeout_ms = 5000);
    // Pumps output until the program ends: its exit code, or 128 + signal.
    int wait_for_exit(int timeout_ms = 10000);

    std::string row(int row) const;  // 1-based, as UTF-8, trailing blanks removed
    int cursor_row() const;          // 1-based
    int cursor_column() const;
    bool cursor_visible() const { return cursor_visible_; }
    termios modes() const;           // the terminal's modes now
    const std::string& received() const { return received_; }

    // Called from libvterm.
    void answer(const char* bytes, size_t length);
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

private:
    bool pump(int timeout_ms);

    ::VTerm* vt_ = nullptr;
    int master_ = -1;
    int child_ = -1;
    bool answers_;
    std::string terminal_type_ = "xterm-256color";
    bool cursor_visible_ = true;
    std::string received_;
    int exit_code_ = -1;
};

}  // namespace q7test
