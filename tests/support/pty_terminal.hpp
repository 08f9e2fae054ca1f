#pragma once
// A terminal for tests: a pseudo-terminal whose other end is a libvterm
// screen, so a program runs exactly as on a user's terminal and the test
// reads back cells, cursor and modes.
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

typedef struct VTerm VTerm;

namespace q7test {

// The session the program starts in: the terminal's own, where it is the
// controlling terminal (a login shell's commands); a new one without a
// controlling terminal, the terminal still another session's (su -c,
// setsid); or one that has no controlling terminal while the terminal is
// nobody's (a terminal handed to a service).
enum class ProgramSession { terminals_own, new_session, terminal_of_nobody };

class PtyTerminal {
public:
    // `answers_queries`: whether the terminal replies to ESC [ 6 n.
    PtyTerminal(int rows, int columns, bool answers_queries = true);
    // Replies come this long after the question (a slow line).
    void set_answer_delay_ms(int delay) { answer_delay_ms_ = delay; }
    // Keys the user types just as the first question comes: they reach the
    // program right before its answer.
    void set_keys_before_answer(const std::string& keys) { keys_before_answer_ = keys; }
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // What earlier programs left on the terminal, fed to the screen before
    // the program starts.
    void show(const std::string& bytes);

    // `program`: a built program's name, or a path. `output_path`: when not empty, standard output goes to that file
    // while the terminal stays the controlling terminal. `output_closed`:
    // standard output is closed altogether.
    void start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& description_json = "", const std::string& output_path = "",
               bool output_closed = false);
    // The terminal type the program finds in TERM (before start).
    void set_terminal_type(const std::string& type) { terminal_type_ = type; }
    // A variable of the program's environment (before start): its locale.
    void set_environment(const std::string& name, const std::string& value) { environment_.emplace_back(name, value); }
    // Before start: the program runs as a job of a shell, in a process
    // group of its own that the terminal has in its foreground, so that
    // the stop signals stop it (a session leader's own group would be
    // orphaned, and the kernel would not stop it).
    void run_as_job() { as_job_ = true; }
    // Before start: the session the program runs in.
    void set_program_session(ProgramSession session) { session_ = session; }
    // As a job: whether the program is stopped now.
    bool job_stopped() const;
    // As a job: waits until it is stopped; false after the timeout.
    bool wait_for_stop(int timeout_ms = 5000);
    void type(const std::string& keys);
    // To the program (the job itself when it runs as one).
    void send_signal(int signal_number);
    // The terminal takes a new size, as when its window is dragged; the
    // program's process group gets SIGWINCH.
    void resize(int rows, int columns);
    // What is left in the terminal's input for whoever reads next (the
    // shell): every byte typed or answered that the program did not take.
    std::string unread_input();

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
    [[noreturn]] void run_job(std::vector<char*>& argv, int report);
    [[noreturn]] void run_in_new_session(std::vector<char*>& argv);
    void send_due_answers();

    ::VTerm* vt_ = nullptr;
    int master_ = -1;
    int child_ = -1;
    int job_ = -1;  // the program's process when it runs as a job
    bool as_job_ = false;
    ProgramSession session_ = ProgramSession::terminals_own;
    bool answers_;
    std::string terminal_type_ = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> environment_;
    int answer_delay_ms_ = 0;
    std::string keys_before_answer_;
    std::string slave_name_;
    // Replies held back by the delay: when each is due, and its bytes.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> due_answers_;
    bool cursor_visible_ = true;
    std::string received_;
    int exit_code_ = -1;
};

}  // namespace q7test
