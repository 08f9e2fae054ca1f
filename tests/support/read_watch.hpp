#pragma once
// Whether anything read a file, or opened it, while the watch lived: the
// kernel reports every read and every open of a watched file (inotify's
// IN_ACCESS and IN_OPEN), whoever made it, so a program that refuses a
// file "before reading it" or "without opening it" can be held to that. A
// handle that only looks at a file (O_PATH) opens nothing.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace q7test {

class ReadWatch {
public:
    // A path that cannot be watched (missing, under a regular file) is
    // never read either.
    explicit ReadWatch(const std::string& path) : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (descriptor_ >= 0) inotify_add_watch(descriptor_, path.c_str(), IN_ACCESS | IN_OPEN);
    }
    ~ReadWatch() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    // True once a read of the file has been reported.
    bool was_read() {
        take_events();
        return read_;
    }

    // True once an open of the file has been reported.
    bool was_opened() {
        take_events();
        return opened_;
    }

private:
    void take_events() {
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while (descriptor_ >= 0 && (got = read(descriptor_, events, sizeof events)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                read_ = read_ || (event->mask & IN_ACCESS);
                opened_ = opened_ || (event->mask & IN_OPEN);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
    }

    int descriptor_;
    bool read_ = false;
    bool opened_ = false;
};

}  // namespace q7test
