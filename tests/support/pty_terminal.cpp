/*
 * Runs a program on a pseudo-terminal and plays the terminal itself with libvterm. Output travels
 * from the master end through pump() into both `received_` and the emulated screen; replies the
 * emulator makes come back through answer(), wait in `due_answers_` and are written to the master
 * as if typed. Nothing is read in the background: output and delayed replies move while a wait
 * function is pumping. Settings for the program are consumed by start(), so they must come before
 * it, and `exit_code_` stays negative until the child has been reaped.
 */
#include "support/pty_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/run_program.hpp"

namespace q7test {

namespace {

// libvterm calls this when it has bytes for the program, such as a cursor position report; `user`
// is the PtyTerminal given to the constructor's registration.
void output_callback(const char* bytes, size_t length, void* user) {
    static_cast<PtyTerminal*>(user)->answer(bytes, length);
}

int set_property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) static_cast<PtyTerminal*>(user)->set_cursor_visible(value->boolean);
    return 1;
}

// The entries are positional: the fourth is libvterm's property change, the one event that is kept
// here. The screen's cells are read on demand instead.
const VTermScreenCallbacks screen_callbacks = {nullptr, nullptr, nullptr, set_property,
                                               nullptr, nullptr, nullptr, nullptr};

// Encodes one code point in one to four bytes, the lead byte carrying the top bits and each later
// byte six more. U+20AC takes the third branch: 0x20AC >> 12 is 2, giving E2, then 82 and AC.
std::string utf8(uint32_t code) {
    std::string out;
    if (code < 0x80) out.push_back(char(code));
    else if (code < 0x800) { out.push_back(char(0xC0 | code >> 6)); out.push_back(char(0x80 | (code & 0x3F))); }
    else if (code < 0x10000) {
        out.push_back(char(0xE0 | code >> 12));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | code >> 18));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    return out;
}

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns, bool answers_queries) : answers_(answers_queries) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen, &screen_callbacks, this);
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(vt_, output_callback, this);

    // The kernel's idea of the size must match the emulator's, since the program asks the kernel
    // for it.
    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(columns);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    close(slave);  // reopened by the child as its controlling terminal
}

PtyTerminal::~PtyTerminal() {
    // A child already reaped is left alone, as its pid may belong to another process by now. The
    // job is killed separately because SIGKILL to the leader does not reach it.
    if (child_ > 0 && exit_code_ < 0) {
        if (job_ > 0) kill(job_, SIGKILL);
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
}

void PtyTerminal::show(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void PtyTerminal::answer(const char* bytes, size_t length) {
    if (!answers_ || master_ < 0) return;
    // The early keys and the reply form one entry, so a single write keeps them adjacent and in
    // order. Clearing the keys afterwards ties them to the first reply. With no delay the entry is
    // due at once and the call below sends it.
    due_answers_.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_delay_ms_),
                              keys_before_answer_ + std::string(bytes, length));
    keys_before_answer_.clear();
    send_due_answers();
}

void PtyTerminal::send_due_answers() {
    const auto now = std::chrono::steady_clock::now();
    // Replies leave in the order they were made: one that is not yet due holds back those behind
    // it.
    while (!due_answers_.empty() && due_answers_.front().first <= now) {
        ssize_t put = write(master_, due_answers_.front().second.data(), due_answers_.front().second.size());
        (void)put;
        due_answers_.erase(due_answers_.begin());
    }
}

void PtyTerminal::resize(int rows, int columns) {
    // The emulator and the kernel both need the new size, or the program would draw for one width
    // while row() reads another.
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the foreground group
}

std::string PtyTerminal::unread_input() {
    // O_NOCTTY keeps the test process from acquiring this terminal, and O_NONBLOCK keeps the read
    // from waiting. Before start() the name is empty, so the open fails and the result is empty.
    // The bytes read are consumed: a second call does not return them again.
    const int slave = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) return "";
    // Without line editing, everything queued is readable at once.
    termios modes{};
    tcgetattr(slave, &modes);
    termios raw = modes;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &raw);
    std::string input;
    char buffer[256];
    for (ssize_t got; (got = read(slave, buffer, sizeof buffer)) > 0;) input.append(buffer, size_t(got));
    // Puts back the modes the program left, so that a later modes() does not see the raw ones.
    tcsetattr(slave, TCSANOW, &modes);
    close(slave);
    return input;
}

void PtyTerminal::start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& description_json, const std::string& output_path,
                        bool output_closed) {
    std::string description_path;
    if (!description_json.empty()) {
        description_path = make_temp_directory() + "/machine.json";
        write_file(description_path, description_json);
    }
    // A name without a slash is taken from Q7_BIN_DIR; "/bin/sh" is used as it stands. PATH is not
    // searched.
    const std::string executable = program.find('/') != std::string::npos ? program : std::string(Q7_BIN_DIR) + "/" + program;
    const std::string slave_name = ptsname(master_);
    slave_name_ = slave_name;
    // Carries the job's pid back: the job is a grandchild, so fork() here cannot return it.
    int job_pipe[2] = {-1, -1};
    if (as_job_ && pipe(job_pipe) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // A process must lead a session without a controlling terminal before opening one can make
        // it the controlling one.
        setsid();
        // Opened so, it becomes the controlling terminal.
        const int nobodys = session_ == ProgramSession::terminal_of_nobody ? O_NOCTTY : 0;
        const int slave = open(slave_name.c_str(), O_RDWR | nobodys);
        if (slave < 0) _exit(126);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        // A descriptor of 0 to 2 is now one of the standard streams itself and must stay open.
        if (slave > 2) close(slave);
        // Standard input and error stay on the terminal, so the program can still ask questions
        // there.
        if (!output_path.empty()) {
            const int file = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0) _exit(126);
            dup2(file, 1);
            close(file);
        }
        if (output_closed) close(1);
        if (terminal_type_.empty()) unsetenv("TERM");
        else setenv("TERM", terminal_type_.c_str(), 1);
        // The emulator at this end reads UTF-8, so the program's locale
        // says UTF-8 too, whatever the test's own, unless a test sets one.
        setenv("LC_ALL", "C.UTF-8", 1);
        // Comes after LC_ALL so that a test's own value replaces the default.
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        if (description_path.empty()) unsetenv("Q7_MACHINE");
        else setenv("Q7_MACHINE", description_path.c_str(), 1);
        // A signal that would leave a core leaves none behind the tests.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Neither helper returns, so a job takes precedence over a new session, and the plain
        // execv is left for the other cases.
        if (as_job_) run_job(argv, job_pipe[1]);
        if (session_ == ProgramSession::new_session) run_in_new_session(argv);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    if (as_job_) {
        // With this copy of the write end open, a leader that ended before reporting would leave
        // the read waiting forever. Now the read comes up short and `job_` becomes -1.
        close(job_pipe[1]);
        pid_t job = -1;
        if (read(job_pipe[0], &job, sizeof job) != sizeof job) job = -1;
        close(job_pipe[0]);
        job_ = job;
    }
}

// In the session leader: the program as a job in a group of its own, in
// the terminal's foreground, waited for as a shell does; the leader ends
// with the job's exit code.
void PtyTerminal::run_job(std::vector<char*>& argv, int report) {
    const pid_t job = fork();
    if (job == 0) {
        // Leader and job both set the group, because either may run first after the fork;
        // whichever comes second changes nothing.
        setpgid(0, 0);
        // A background group that calls tcsetpgrp gets SIGTTOU, which would stop the job here. The
        // default is restored before execv, since an ignored signal stays ignored in the new
        // program.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(job, job);
    // Sent after setpgid, so the group exists by the time start() returns.
    ssize_t put = write(report, &job, sizeof job);
    (void)put;
    close(report);
    int status = 0;
    // A stop is not an end: the leader goes back to waiting until the job exits or is killed.
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
    }
    _exit(exit_code_of(status));
}

// In the session leader, which keeps the terminal: the program in a
// session of its own, as su -c and setsid start it; the leader ends with
// its exit code.
void PtyTerminal::run_in_new_session(std::vector<char*>& argv) {
    const pid_t program = fork();
    if (program == 0) {
        // Works because this process is a fresh child; a process group leader could not start a
        // session.
        setsid();
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(program, &status, 0);
    _exit(exit_code_of(status));
}

bool PtyTerminal::job_stopped() const {
    std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets, so
    // the last ')' is the one to count from: in "41 (a) b) T 40" the state is two characters after
    // it. A process that is gone yields an empty line and false.
    const size_t end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && line.size() > end_of_name + 2 && line[end_of_name + 2] == 'T';
}

bool PtyTerminal::wait_for_stop(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (job_stopped()) {
            // Drains until a pump brings nothing, so the screen is up to date when the test looks.
            while (pump(50)) {  // what it sent before it stopped
            }
            return true;
        }
        pump(20);
    }
    return false;
}

void PtyTerminal::type(const std::string& keys) {
    // Written to the master, the keys pass through the terminal's line handling as typed ones do:
    // byte 0x03 raises SIGINT while the modes have ISIG on.
    ssize_t put = write(master_, keys.data(), keys.size());
    (void)put;
}

void PtyTerminal::send_signal(int signal_number) { kill(as_job_ ? job_ : child_, signal_number); }

bool PtyTerminal::pump(int timeout_ms) {
    send_due_answers();
    // Shortens the wait while a reply is pending, so that it goes out soon after it falls due:
    // pump(20) then polls for 5 ms at most.
    if (!due_answers_.empty()) timeout_ms = std::min(timeout_ms, 5);
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    received_.append(buffer, size_t(got));
    // The emulator may call answer() from inside this call, which adds to `due_answers_` or writes
    // to the master at once.
    vterm_input_write(vt_, buffer, size_t(got));
    return true;
}

bool PtyTerminal::wait_for_text(const std::string& text, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    while (std::chrono::steady_clock::now() < deadline) {
        // The screen is searched before pumping, so text already there is found at once. Each row
        // is searched alone; text that wraps onto the next row is not matched.
        for (int r = 1; r <= rows; ++r)
            if (row(r).find(text) != std::string::npos) return true;
        pump(20);
    }
    return false;
}

int PtyTerminal::wait_for_exit(int timeout_ms) {
    // A child can be reaped once, so later calls return the stored code.
    if (exit_code_ >= 0) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        // Pumping while waiting also keeps the program from blocking on a full terminal buffer.
        // After a timeout it is still running, and the call can be repeated.
        pump(20);
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            // A slow terminal's answers still come after the program ended.
            while (pump(50) || !due_answers_.empty()) {
            }
            exit_code_ = exit_code_of(status);
            return exit_code_;
        }
    }
    return -1;
}

std::string PtyTerminal::row(int row) const {
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    std::string text;
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
        // An empty cell becomes a space so that later text keeps its place. Just the first code
        // point of a cell is taken, without combining marks.
        text += cell.chars[0] ? utf8(cell.chars[0]) : " ";
    }
    // A blank row makes find_last_not_of return npos; adding 1 wraps it to 0, which gives an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int PtyTerminal::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    // libvterm counts from 0, the tests from 1.
    return position.row + 1;
}

int PtyTerminal::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position.col + 1;
}

termios PtyTerminal::modes() const {
    termios modes{};
    // On Linux the master end reports the modes the program set on its own end, so no second open
    // is needed.
    tcgetattr(master_, &modes);
    return modes;
}

}  // namespace q7test
