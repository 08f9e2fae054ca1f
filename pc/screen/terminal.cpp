#include "pc/screen/terminal.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/base/regular_file.hpp"
#include "pc/screen/terminal_capabilities.hpp"
#include "pc/screen/terminal_guard.hpp"

namespace pc::terminal {

namespace {

// How long the run waits at start for the cursor position, and how long
// after the question an answer may still come and is then consumed.
constexpr std::chrono::milliseconds answer_deadline{300};
constexpr std::chrono::milliseconds late_answer_limit{1000};

// Standard output is the controlling terminal itself, not a file, pipe or
// another terminal: only then is the terminal the PC's display.
bool output_is_controlling_terminal() {
    const pid_t session = tcgetsid(1);  // fails unless handle 1 is our controlling terminal
    return session != -1 && session == getsid(0);
}

// Whether keys may be pushed back into the terminal's input: always on
// kernels without the switch, else when it is on or we may administer the
// system (the kernel's own rule for TIOCSTI).
bool may_push_keys_back() {
    const RegularFileRead legacy = read_regular_file("/proc/sys/dev/tty/legacy_tiocsti", 16);
    if (!legacy.ok() || std::atoi(legacy.value().c_str()) == 1) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32));
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open_if_display() {
    if (isatty(1) != 1) return nullptr;
    const bool controlling = output_is_controlling_terminal();
    // Another terminal is written through standard output's own handle.
    const int fd = controlling ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return nullptr;
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) {
        close(fd);
        return nullptr;
    }
    const Capabilities capabilities = controlling ? terminal_capabilities(fd) : Capabilities{};
    return std::unique_ptr<Terminal>(
        new Terminal(fd, modes, controlling, capabilities.addresses_cursor, capabilities.reports_cursor));
}

Terminal::Terminal(int fd, const termios& modes, bool controlling, bool addresses_cursor, bool reports_cursor)
    : fd_(fd),
      saved_modes_(modes),
      controlling_(controlling),
      addresses_cursor_(addresses_cursor),
      reports_cursor_(reports_cursor) {
    if (!controlling) {
        guard_output(fd);
        return;
    }
    // Keys reach the program one by one, unechoed, Ctrl+C among them (it
    // does nothing, as on a PC). The terminal's quit and suspend keys
    // (Ctrl+\ and Ctrl+Z) keep their signals: a person can always end or
    // stop a run from the keyboard and get the terminal back.
    termios raw = modes;
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    guard_terminal(fd, modes, raw);
    tcsetattr(fd, TCSANOW, &raw);
    size_changed();
}

Terminal::~Terminal() {
    if (drawn_) {
        char back[restore_sequence_room];
        write_all(back, restore_sequence(back));
    }
    consume_late_answer();
    hand_back_typed_keys();
    if (controlling_) tcsetattr(fd_, TCSADRAIN, &saved_modes_);
    release_terminal();
    close(fd_);
}

bool Terminal::continued() { return take_continued(); }

bool Terminal::size_changed() {
    winsize now{};
    if (ioctl(fd_, TIOCGWINSZ, &now) != 0 || now.ws_col == 0 || now.ws_row == 0) return false;
    const TerminalSize size{now.ws_col, now.ws_row};
    const bool changed = size.columns != size_.columns || size.rows != size_.rows;
    size_ = size;
    return changed;
}

bool Terminal::resized() {
    if (!take_resized()) return false;
    size_changed();
    return true;
}

void Terminal::draw_as_screen() {
    drawn_ = true;
    set_restore_cursor(1, 1);
}

void Terminal::change_restore_cursor(int row, int column, int signal_end_row) {
    if (signal_end_row != signal_end_row_) {
        signal_end_row_ = signal_end_row;
        set_signal_end_row(signal_end_row);
    }
    if (row == restore_row_ && column == restore_column_) return;
    restore_row_ = row;
    restore_column_ = column;
    set_restore_place(row, column);
}

// Sent at once, after what is held.
void Terminal::write_all(const char* bytes, size_t length) {
    if (gone_) return;
    if (!hold_output(bytes, length) || !send_held_output()) gone_ = true;  // nothing more to show
}

void Terminal::write(std::string_view bytes) {
    if (!gone_ && !hold_output(bytes.data(), bytes.size())) gone_ = true;
}

std::string_view Terminal::line_end() const {
    const bool adds_carriage_return = (saved_modes_.c_oflag & OPOST) && (saved_modes_.c_oflag & ONLCR);
    return adds_carriage_return ? "\n" : "\r\n";
}

// Reads what is there within `timeout_ms` (-1: for ever); false when
// nothing came.
bool Terminal::read_some(int timeout_ms) {
    // Nothing is held while the run waits for the terminal.
    if (!gone_ && !send_held_output()) gone_ = true;
    if (gone_) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return false;
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) gone_ = true;
        return false;
    }
    typed_keys_.append(buffer, size_t(got));
    return true;
}

// Takes the answer ESC [ row ; column R out of the bytes read so far.
bool Terminal::take_answer(int& row, int& column) {
    for (size_t start = typed_keys_.find("\x1b["); start != std::string::npos;
         start = typed_keys_.find("\x1b[", start + 1)) {
        int r = 0, c = 0, length = 0;
        if (std::sscanf(typed_keys_.c_str() + start, "\x1b[%d;%dR%n", &r, &c, &length) == 2 && length > 0) {
            typed_keys_.erase(start, size_t(length));
            row = r;
            column = c;
            answer_due_.reset();
            return true;
        }
    }
    return false;
}

// The bytes read so far end in what may be the start of the answer still
// due: ESC, ESC [, then digits and one semicolon.
bool Terminal::answer_may_follow() const {
    if (!answer_due_) return false;
    const size_t start = typed_keys_.rfind('\x1b');
    if (start == std::string::npos) return false;
    if (start + 1 == typed_keys_.size()) return true;
    if (typed_keys_[start + 1] != '[') return false;
    int semicolons = 0;
    for (size_t i = start + 2; i < typed_keys_.size(); ++i) {
        const char c = typed_keys_[i];
        if (c == ';' && ++semicolons == 1) continue;
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<std::pair<int, int>> Terminal::cursor_position() {
    if (!reports_cursor_ || gone_) return std::nullopt;
    // Keys typed ahead would be read with the answer: they stay for the
    // shell, and the position stays unknown.
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) return std::nullopt;
    write_all("\x1b[6n", 4);
    const auto asked = std::chrono::steady_clock::now();
    answer_due_ = asked + late_answer_limit;
    int row = 0, column = 0;
    while (!take_answer(row, column)) {
        const auto left = asked + answer_deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return std::nullopt;
        read_some(int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
        if (gone_) return std::nullopt;
    }
    return std::make_pair(row, column);
}

// An answer still due is waited for, within its limit, and dropped.
void Terminal::consume_late_answer() {
    int row = 0, column = 0;
    while (answer_due_ && !take_answer(row, column)) {
        const auto left = *answer_due_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0) || gone_) break;
        read_some(int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
    }
    answer_due_.reset();
}

// Keys the run read but did not use go back into the terminal's input,
// ahead of those still queued there, for the shell to read next.
void Terminal::hand_back_typed_keys() {
    if (typed_keys_.empty() || gone_ || !may_push_keys_back()) return;
    while (read_some(0)) {
    }
    for (const char key : typed_keys_)
        if (ioctl(fd_, TIOCSTI, &key) != 0) break;
    typed_keys_.clear();
}

bool Terminal::key_waiting() {
    if (!controlling_) return false;
    int row = 0, column = 0;
    read_some(0);
    if (answer_due_) take_answer(row, column);
    return !typed_keys_.empty();
}

std::optional<uint8_t> Terminal::read_key(std::optional<std::chrono::milliseconds> timeout) {
    if (!controlling_) return std::nullopt;
    int row = 0, column = 0;
    const auto until = timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
    while (true) {
        if (answer_due_) take_answer(row, column);
        // Part of a late answer waits for its rest, within the answer's limit.
        const bool partial = answer_may_follow() && std::chrono::steady_clock::now() < *answer_due_;
        if (!typed_keys_.empty() && !partial) break;
        if (gone_) return std::nullopt;
        int wait_ms = -1;
        if (timeout) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds(0)) return std::nullopt;
            wait_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
        }
        if (partial) {
            const auto left = *answer_due_ - std::chrono::steady_clock::now();
            wait_ms = std::max(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
            if (read_some(wait_ms)) continue;
            answer_due_.reset();  // no answer came: those bytes are keys
            continue;
        }
        if (!read_some(wait_ms)) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) gone_ = true;
        }
    }
    const uint8_t key = uint8_t(typed_keys_.front());
    typed_keys_.erase(0, 1);
    return key;
}

}  // namespace pc::terminal
