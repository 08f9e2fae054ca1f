#pragma once
// A reader that opens a FIFO and waits for a writer would hang its test.
// While a watchdog lives, it lets a reader wait up to five seconds (far
// more than refusing a FIFO takes), then plays the writer so the reader
// goes on, and remembers that it had to.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace q7test {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True once a reader waited so long that the watchdog had to write.
    bool reader_waited() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (woken_.wait_for(lock, std::chrono::seconds(5), [this] { return stopped_; })) return;
        fired_ = true;
        while (!stopped_) {
            const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            woken_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

}  // namespace q7test
