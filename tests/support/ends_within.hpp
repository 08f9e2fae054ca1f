#pragma once
// Guest code that the stand-in stops by its budget ends in a fraction of a
// second. While an EndsWithin lives, a part of a test that should end so
// runs for at most `limit`: past it, the test process ends with a message
// and a failing exit status, so that a budget that no longer bounds the
// run fails in seconds instead of running for minutes. (The limit is far
// above what the part takes even under a sanitizer; it measures no speed.)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace q7test {

class EndsWithin {
public:
    EndsWithin(std::chrono::seconds limit, std::string what)
        : what_(std::move(what)), thread_([this, limit] { watch(limit); }) {}
    ~EndsWithin() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }
    EndsWithin(const EndsWithin&) = delete;
    EndsWithin& operator=(const EndsWithin&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (woken_.wait_for(lock, limit, [this] { return ended_; })) return;
        std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what_.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool ended_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

// What a run that the budget stops may take at most.
constexpr std::chrono::seconds budget_stop_limit{30};

}  // namespace q7test
