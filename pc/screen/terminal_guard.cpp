#include "pc/screen/terminal_guard.hpp"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace pc::terminal {

namespace {

constexpr std::chrono::nanoseconds frame{1'000'000'000 / 60};
constexpr size_t held_capacity = 64 * 1024;
// The signal of the frame timer; sent by anyone else it ends the program,
// as every real-time signal does.
const int frame_signal = SIGRTMIN;

// The process's one record. Its flags are the only way the handlers and
// the program's own flow agree on the held bytes: `busy` while the flow
// changes them (a handler then leaves them alone and marks `send_due`),
// their length only ever set once the bytes are in place.
struct Guard {
    int fd = -1;
    termios modes{};
    termios run_modes{};
    // False for a terminal that only takes lines: its modes are its owner's.
    volatile sig_atomic_t sets_modes = 0;
    // Where the cursor is put back, row << 16 | column; 0: the terminal
    // is not drawn on, nothing to put back but the modes.
    volatile sig_atomic_t restore_place = 0;
    volatile sig_atomic_t signal_end_row = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t resized = 0;

    char held[held_capacity] = {};
    volatile size_t held_length = 0;
    volatile sig_atomic_t busy = 0;
    volatile sig_atomic_t send_due = 0;
    volatile sig_atomic_t gone = 0;
    std::chrono::steady_clock::time_point first_held;  // the flow's own
    timer_t timer{};
    bool timer_made = false;
};
// Constant-initialised: no code runs for it at start, and its pages are
// made only when a terminal is drawn on.
constinit Guard guard;

void fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// Writes all of `bytes`, as a handler may too; marks the terminal gone
// when it takes nothing more.
void write_out(const char* bytes, size_t length) {
    while (length > 0 && !guard.gone) {
        const ssize_t put = ::write(guard.fd, bytes, length);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{guard.fd, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            guard.gone = 1;
            return;
        }
        bytes += put;
        length -= size_t(put);
    }
}

// With `busy` set, or in a handler that found it clear.
void send_held() {
    write_out(guard.held, guard.held_length);
    guard.held_length = 0;
}

// From a handler: what is held goes out unless the flow is changing it.
void send_held_from_handler() {
    if (guard.fd < 0 || guard.busy || guard.held_length == 0) return;
    guard.busy = 1;
    fence();
    send_held();
    fence();
    guard.busy = 0;
}

// Decimal digits of a positive number, as a handler may make them.
char* put_digits(char* at, int number) {
    char reversed[12];
    int count = 0;
    do {
        reversed[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < 12);
    while (count > 0) *at++ = reversed[--count];
    return at;
}

char* put_text(char* at, const char* text) {
    while (*text) *at++ = *text++;
    return at;
}

void put_terminal_back(bool ending) {
    if (guard.fd < 0) return;
    send_held_from_handler();
    char sequence[restore_sequence_room];
    const size_t length = restore_sequence(sequence, ending);
    ssize_t ignored = ::write(guard.fd, sequence, length);
    (void)ignored;
    if (guard.sets_modes) tcsetattr(guard.fd, TCSANOW, &guard.modes);
}

// Every signal whose default ends the program, but SIGKILL, which cannot
// be caught, and SIGPIPE, ignored (a closed pipe only fails a write).
// SIGINT is here too: DOS ignores it while the program holds the break
// key, and puts this handler back when the program gives the key back.
// The real-time signals end it too.
constexpr int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGSEGV,   SIGBUS,
                                  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,    SIGSTKFLT};

void end_from_signal(int signal_number, siginfo_t* info, void*) {
    if (signal_number == frame_signal && info && info->si_code == SI_TIMER && info->si_value.sival_ptr == &guard) {
        const int saved_errno = errno;
        if (guard.busy) guard.send_due = 1;
        else send_held_from_handler();
        errno = saved_errno;
        return;
    }
    put_terminal_back(true);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void stop_from_signal(int);

void catch_stop_signal() {
    struct sigaction action{};
    action.sa_handler = stop_from_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl+Z, or SIGTSTP sent: the terminal is the shell's while the program
// is stopped, and the program stops only once it has given it back. Where
// the kernel does not stop it (a group with no shell to take it back),
// it goes on as after a stop.
void stop_from_signal(int) {
    const int saved_errno = errno;
    put_terminal_back(false);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    catch_stop_signal();
    if (!guard.continued && guard.fd >= 0 && guard.sets_modes && tcgetpgrp(guard.fd) == getpgrp()) {
        tcsetattr(guard.fd, TCSANOW, &guard.run_modes);
        guard.continued = 1;
    }
    errno = saved_errno;
}

// Going on after a stop (however it was stopped): in the foreground, the
// terminal takes the run's modes again, and the screen is drawn afresh at
// the next chance.
void continue_from_signal(int) {
    const int saved_errno = errno;
    if (guard.fd >= 0 && guard.sets_modes && tcgetpgrp(guard.fd) == getpgrp()) tcsetattr(guard.fd, TCSANOW, &guard.run_modes);
    guard.continued = 1;
    errno = saved_errno;
}

// The terminal changed size: whatever it did with what it showed (rows
// dropped, reflowed, pulled back from its history), the run draws its
// screen afresh at its next chance.
void resize_from_signal(int) { guard.resized = 1; }

template <typename Each>
void for_each_ending_signal(Each each) {
    for (int s : ending_signals) each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

void arm_frame_timer(std::chrono::nanoseconds after) {
    if (!guard.timer_made) return;
    itimerspec when{};
    when.it_value.tv_sec = time_t(after.count() / 1'000'000'000);
    when.it_value.tv_nsec = long(after.count() % 1'000'000'000);
    timer_settime(guard.timer, 0, &when, nullptr);
}

void start_guard(int fd, const termios& modes, const termios& run_modes, bool sets_modes) {
    guard.fd = fd;
    guard.modes = modes;
    guard.run_modes = run_modes;
    guard.sets_modes = sets_modes;
    guard.restore_place = 0;
    guard.signal_end_row = 0;
    guard.continued = 0;
    guard.resized = 0;
    guard.held_length = 0;
    guard.busy = 0;
    guard.send_due = 0;
    guard.gone = 0;

    struct sigaction action{};
    action.sa_sigaction = end_from_signal;
    // The frame timer must not cut short what the program is doing.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for_each_ending_signal([&](int s) { sigaction(s, &action, nullptr); });
    catch_stop_signal();
    struct sigaction go_on{};
    go_on.sa_handler = continue_from_signal;
    go_on.sa_flags = SA_RESTART;
    sigemptyset(&go_on.sa_mask);
    sigaction(SIGCONT, &go_on, nullptr);
    struct sigaction resize{};
    resize.sa_handler = resize_from_signal;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);

    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = frame_signal;
    event.sigev_value.sival_ptr = &guard;
    guard.timer_made = timer_create(CLOCK_MONOTONIC, &event, &guard.timer) == 0;
}

}  // namespace

void guard_terminal(int fd, const termios& modes, const termios& run_modes) {
    start_guard(fd, modes, run_modes, true);
}

void guard_output(int fd) { start_guard(fd, termios{}, termios{}, false); }

void release_terminal() {
    send_held_output();
    if (guard.timer_made) {
        timer_delete(guard.timer);
        guard.timer_made = false;
        signal(frame_signal, SIG_IGN);  // drops a tick still pending
    }
    for_each_ending_signal([](int s) { signal(s, SIG_DFL); });
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    guard.fd = -1;
}

// One word, so that a handler reads the row and the column of one moment.
void set_restore_place(int row, int column) {
    guard.restore_place = std::clamp(row, 1, 0x7FFF) << 16 | std::clamp(column, 1, 0xFFFF);
}

void set_signal_end_row(int row) { guard.signal_end_row = std::clamp(row, 0, 0x7FFF); }

size_t restore_sequence(char* sequence, bool by_signal) {
    const int place = guard.restore_place;
    if (place == 0) return 0;
    const int below_row = by_signal ? int(guard.signal_end_row) : 0;
    char* at = put_text(sequence, "\x1b[0m\x1b[r\x1b[");
    at = put_digits(at, below_row > 0 ? below_row : place >> 16);
    *at++ = ';';
    at = put_digits(at, below_row > 0 ? 1 : place & 0xFFFF);
    // A line feed from that row's start: the next row's start, the
    // terminal scrolling when the row is its last.
    at = put_text(at, below_row > 0 ? "H\n\x1b[?25h" : "H\x1b[?25h");
    return size_t(at - sequence);
}

bool take_resized() {
    if (!guard.resized) return false;
    guard.resized = 0;
    return true;
}

bool take_continued() {
    if (!guard.continued) return false;
    guard.continued = 0;
    return true;
}

bool hold_output(const char* bytes, size_t length) {
    if (guard.gone) return false;
    // The frame timer sends what is held at the frame's end (or marks it
    // due while the flow is busy here); only without one is the clock
    // looked at here, at every hold.
    const bool by_clock = !guard.timer_made;
    const auto now = by_clock ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    guard.busy = 1;
    fence();
    if (guard.held_length + length > held_capacity) send_held();
    if (length > held_capacity) {
        write_out(bytes, length);
    } else if (length > 0) {
        const bool first = guard.held_length == 0;
        std::memcpy(guard.held + guard.held_length, bytes, length);
        fence();
        guard.held_length = guard.held_length + length;
        if (first) {
            guard.first_held = now;
            arm_frame_timer(frame);
        }
    }
    if (by_clock && guard.held_length > 0 && now - guard.first_held >= frame) send_held();
    fence();
    guard.busy = 0;
    fence();
    if (guard.send_due) {
        guard.send_due = 0;
        send_held_output();
    }
    return !guard.gone;
}

bool send_held_output() {
    if (guard.fd < 0) return false;
    guard.busy = 1;
    fence();
    send_held();
    fence();
    guard.busy = 0;
    guard.send_due = 0;
    return !guard.gone;
}

}  // namespace pc::terminal
