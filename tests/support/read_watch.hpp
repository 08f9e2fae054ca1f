#pragma once
// Whether anything read a file while the watch lived: the kernel reports
// every read of a watched file (inotify's IN_ACCESS), whoever made it, so a
// program that refuses a file "before reading it" can be held to that.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace q7test {

class ReadWatch {
public:
    // A path that cannot be watched (missing, under a regular file) is
    // never read either.
    explicit ReadWatch(const std::string& path) : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (descriptor_ >= 0) inotify_add_watch(descriptor_, path.c_str(), IN_ACCESS);
    }
    ~ReadWatch() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    // True once a read of the file has been reported.
    bool was_read() {
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while (descriptor_ >= 0 && (got = read(descriptor_, events, sizeof events)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                read_ = read_ || (event->mask & IN_ACCESS);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return read_;
    }

private:
    int descriptor_;
    bool read_ = false;
};

}  // namespace q7test
