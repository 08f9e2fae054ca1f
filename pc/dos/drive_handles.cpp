#include "pc/dos/drive_handles.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>
#include <utility>

namespace pc::dos {

namespace {

// A rename elsewhere on the filesystem during a confined lookup that
// climbs with ".." makes the kernel answer EAGAIN rather than risk a
// wrong answer; a few tries get through ordinary traffic.
constexpr int lookup_tries = 8;

// Where a lookup on the built-in C: starts: the held shell's directory
// with the rest of the path when the path is that directory or lies below
// it (a rename, a link in its place or a mount over its name meanwhile
// leads nowhere else), else the root with the whole path.
std::pair<int, std::string> lookup_start(const Drive& drive, const std::string& relative) {
    if (drive.current) {
        const std::string& held = drive.current_path;
        if (relative == held) return {drive.current.get(), "."};
        if (relative.size() > held.size() && relative.compare(0, held.size(), held) == 0 &&
            relative[held.size()] == '/')
            return {drive.current.get(), relative.substr(held.size() + 1)};
    }
    return {drive.handle.get(), relative};
}

}  // namespace

std::string relative_path(const std::vector<std::string>& components) {
    if (components.empty()) return ".";
    std::string path;
    for (const std::string& name : components) {
        if (!path.empty()) path += '/';
        path += name;
    }
    return path;
}

std::string relative_path(const std::vector<std::string>& components, const std::string& last) {
    // Keeps "./" out of the path: no components and "A" give "A", while "X" and "A" give "X/A".
    if (components.empty()) return last;
    return relative_path(components) + "/" + last;
}

int open_in_drive(const Drive& drive, const std::string& relative, int flags) {
    if (!drive.confined) {
        const auto [start, rest] = lookup_start(drive, relative);
        return openat(start, rest.c_str(), flags | O_CLOEXEC);
    }
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < lookup_tries; ++attempt) {
        const long fd = syscall(SYS_openat2, drive.handle.get(), relative.c_str(), &how, sizeof how);
        if (fd >= 0) return int(fd);
        if (errno != EAGAIN) return -1;
    }
    return -1;
}

std::string handle_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string handle_path(int fd, const std::string& name) { return handle_path(fd) + "/" + name; }

int HandleReopener::reopen(int fd, int flags) const {
    if (!opened_) {
        own_handles_ = UniqueFd(open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
        opened_ = true;
    }
    if (!own_handles_) return open(handle_path(fd).c_str(), flags | O_CLOEXEC);
    return openat(own_handles_.get(), std::to_string(fd).c_str(), flags | O_CLOEXEC);
}

}  // namespace pc::dos
