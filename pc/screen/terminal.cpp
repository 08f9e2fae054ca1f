#include "pc/screen/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "pc/screen/cp437.hpp"
#include "pc/screen/terminal_capabilities.hpp"

namespace pc::terminal {

namespace {

int terminal_fd = -1;
termios saved_modes{};
bool modes_saved = false;

std::string pending;                 // bytes not yet sent
int known_row = 0, known_column = 0;  // 0: the terminal's cursor is unknown
int terminal_columns = 80;
int current_attribute = -1;           // -1: unknown
std::deque<uint8_t> typed_keys;       // keys read while waiting for other answers

// What a signal handler sends to put the terminal back; kept ready so the
// handler only calls write() and tcsetattr(), both safe there.
char restore_sequence[64] = "";
size_t restore_length = 0;

constexpr int query_deadline_ms = 300;

void write_all(const char* bytes, size_t length) {
    while (length > 0 && terminal_fd >= 0) {
        const ssize_t put = write(terminal_fd, bytes, length);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{terminal_fd, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            return;  // the terminal is gone: nothing more to show
        }
        bytes += put;
        length -= size_t(put);
    }
}

void prepare_restore_sequence(int row, int column) {
    const int n = std::snprintf(restore_sequence, sizeof restore_sequence, "\x1b[0m\x1b[r\x1b[%d;%dH\x1b[?25h",
                                row, column);
    restore_length = n > 0 ? size_t(n) : 0;
}

void restore_from_signal(int signal_number) {
    if (terminal_fd >= 0) {
        ssize_t ignored = write(terminal_fd, restore_sequence, restore_length);
        (void)ignored;
        if (modes_saved) tcsetattr(terminal_fd, TCSANOW, &saved_modes);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void catch_ending_signals() {
    struct sigaction action{};
    action.sa_handler = restore_from_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) sigaction(s, &action, nullptr);
}

void release_ending_signals() {
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) signal(s, SIG_DFL);
}

// Reads what is there within `timeout_ms`; false when nothing came.
bool read_some(std::string& into, int timeout_ms) {
    pollfd p{terminal_fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready <= 0) return false;
    char buffer[64];
    const ssize_t got = read(terminal_fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, size_t(got));
    return true;
}

// Asks the terminal where its cursor is (ESC [ 6 n) and waits a short time
// for the answer ESC [ row ; column R. Keys typed meanwhile are kept.
bool query_cursor(int& row, int& column) {
    write_all("\x1b[6n", 4);
    std::string heard;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(query_deadline_ms);
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        if (!read_some(heard, left)) break;
        const auto start = heard.rfind("\x1b[");
        if (start == std::string::npos) continue;
        const auto end = heard.find('R', start);
        if (end == std::string::npos) continue;
        int r = 0, c = 0;
        if (std::sscanf(heard.c_str() + start, "\x1b[%d;%dR", &r, &c) == 2) {
            for (size_t i = 0; i < start; ++i) typed_keys.push_back(uint8_t(heard[i]));
            for (size_t i = end + 1; i < heard.size(); ++i) typed_keys.push_back(uint8_t(heard[i]));
            row = r;
            column = c;
            return true;
        }
    }
    for (char c : heard) typed_keys.push_back(uint8_t(c));
    return false;
}

void move_to(int row, int column) {
    if (row == known_row && column == known_column) return;
    pending += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    known_row = row;
    known_column = column;
}

void use_attribute(uint8_t attribute) {
    if (current_attribute == attribute) return;
    current_attribute = attribute;
    if (attribute == 0x07) {
        pending += "\x1b[0m";
        return;
    }
    // The PC's colour numbers (blue = 1, red = 4) in the terminal's order (red = 1, blue = 4).
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    pending += "\x1b[0;";
    if (attribute & 0x08) pending += "1;";
    if (attribute & 0x80) pending += "5;";
    pending += "3" + std::to_string(ansi[attribute & 7]) + ";4" + std::to_string(ansi[(attribute >> 4) & 7]) + "m";
}

// Standard output is the controlling terminal itself, not a file, pipe or
// another terminal: only then is the terminal the PC's display.
bool output_is_terminal() {
    const pid_t session = tcgetsid(1);  // fails unless handle 1 is our controlling terminal
    return session != -1 && session == getsid(0);
}

}  // namespace

std::optional<TerminalGeometry> open_terminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const Capabilities capabilities = terminal_capabilities(fd);
    if (!output_is_terminal() || !capabilities.addresses_cursor) {
        close(fd);
        return std::nullopt;
    }
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) {
        close(fd);
        return std::nullopt;
    }
    terminal_fd = fd;
    saved_modes = modes;
    modes_saved = true;
    prepare_restore_sequence(1, 1);
    catch_ending_signals();

    termios raw = modes;
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);

    TerminalGeometry geometry;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        geometry.columns = size.ws_col;
        geometry.rows = size.ws_row;
    }
    terminal_columns = geometry.columns;
    int row = 0, column = 0;
    if (capabilities.reports_cursor && query_cursor(row, column)) {
        geometry.cursor_row = row;
        geometry.cursor_column = column;
        known_row = row;
        known_column = column;
    }
    return geometry;
}

bool is_open() { return terminal_fd >= 0; }

void write_cell(int row, int column, uint8_t character, uint8_t attribute) {
    move_to(row, column);
    use_attribute(attribute);
    pending += cp437_glyph(character);
    // At the terminal's last column the cursor waits in a pending-wrap
    // state whose position terminals disagree on: forget it.
    if (column >= terminal_columns) known_row = known_column = 0;
    else known_column = column + 1;
}

void scroll_region_up(int top, int bottom) {
    use_attribute(0x07);  // the rows that come in take the current colours
    pending += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r\x1b[S\x1b[r";
    known_row = known_column = 0;  // setting the region homes the cursor
}

void clear_row(int row, uint8_t attribute) {
    move_to(row, 1);
    use_attribute(attribute);
    pending += "\x1b[2K";
}

void place_cursor(int row, int column) {
    move_to(row, std::min(column, terminal_columns));
    prepare_restore_sequence(row, std::min(column, terminal_columns));
}

void show_cursor(bool visible) { pending += visible ? "\x1b[?25h" : "\x1b[?25l"; }

void flush() {
    if (terminal_fd < 0) {
        pending.clear();
        return;
    }
    write_all(pending.data(), pending.size());
    pending.clear();
}

bool key_waiting() {
    if (!typed_keys.empty()) return true;
    if (terminal_fd < 0) return false;
    std::string heard;
    if (!read_some(heard, 0)) return false;
    for (char c : heard) typed_keys.push_back(uint8_t(c));
    return !typed_keys.empty();
}

std::optional<uint8_t> read_key(bool wait) {
    while (typed_keys.empty()) {
        if (terminal_fd < 0) return std::nullopt;
        std::string heard;
        if (!read_some(heard, wait ? -1 : 0)) {
            if (!wait) return std::nullopt;
            pollfd p{terminal_fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) return std::nullopt;
            continue;
        }
        for (char c : heard) typed_keys.push_back(uint8_t(c));
    }
    const uint8_t key = typed_keys.front();
    typed_keys.pop_front();
    return key;
}

void close_terminal(int row, int column) {
    if (terminal_fd < 0) return;
    const int c = std::min(column, terminal_columns);
    pending += "\x1b[0m\x1b[r";
    pending += "\x1b[" + std::to_string(row) + ";" + std::to_string(c) + "H\x1b[?25h";
    flush();
    if (modes_saved) tcsetattr(terminal_fd, TCSADRAIN, &saved_modes);
    release_ending_signals();
    close(terminal_fd);
    terminal_fd = -1;
    modes_saved = false;
}

}  // namespace pc::terminal
