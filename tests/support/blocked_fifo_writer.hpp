#pragma once
// A writer waiting at a FIFO for a reader: a child process blocked in its
// open for writing. Whoever opens the FIFO for reading, even without
// waiting, lets it go on, to write a byte and end; nothing that only looks
// at the FIFO does. A test holds a program to "the writer never noticed"
// with still_blocked(), then lets it go itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace q7test {

class BlockedFifoWriter {
public:
    // Returns once the child is blocked in its open (or after 10 s, when
    // still_blocked() says it is not).
    explicit BlockedFifoWriter(std::string fifo) : fifo_(std::move(fifo)), child_(fork()) {
        if (child_ == 0) {
            const int end = open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
            _exit(end >= 0 && write(end, "w", 1) == 1 ? 0 : 1);
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!in_open() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~BlockedFifoWriter() {
        if (child_ > 0 && status_ < 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    BlockedFifoWriter(const BlockedFifoWriter&) = delete;
    BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;

    // The child has not ended and waits in its open still.
    bool still_blocked() const {
        int status = 0;
        return child_ > 0 && waitpid(child_, &status, WNOHANG) == 0 && in_open();
    }

    // Opens the FIFO for reading, takes the child's byte and its end: its
    // wait status (0: it opened, wrote and ended by itself), -1 when it
    // could not be let go.
    int let_go() {
        const int end = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (end < 0) return -1;
        int status = -1;
        if (waitpid(child_, &status, 0) == child_) status_ = status;
        close(end);
        return status_;
    }

private:
    // The system call the child is blocked in is open (openat on every
    // architecture Debian builds for; open too where it has one).
    bool in_open() const {
        std::ifstream call("/proc/" + std::to_string(child_) + "/syscall");
        long number = -1;
        call >> number;
#ifdef __NR_open
        if (number == __NR_open) return true;
#endif
        return number == __NR_openat;
    }

    std::string fifo_;
    pid_t child_;
    int status_ = -1;
};

}  // namespace q7test
