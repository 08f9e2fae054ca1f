#pragma once
// A root of the test's own for a child process: a mount namespace (a user
// namespace too, for a normal user) chrooted into a directory of the
// test's, with the host's system directories and what a program needs
// from /proc and /dev bound in as they are. Faults that need mounts or
// the root's own directories are made there, never on the host's /.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace q7test {

// A child that could not make its root says why and ends with this code.
constexpr int setup_failed = 121;

[[noreturn]] inline void give_up(int report, const std::string& what) {
    const std::string why = "setup: " + what + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t written = write(report, why.data(), why.size());
    _exit(setup_failed);
}

inline void write_text(const std::string& path, const std::string& text, int report) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) give_up(report, "write " + path);
    close(fd);
}

// In the child: enters the root `root`; on failure writes why to `report`
// and ends with setup_failed.
inline void enter_own_root(const std::string& root, int report) {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) give_up(report, "unshare a mount namespace");
    } else {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) give_up(report, "unshare a user namespace");
        write_text("/proc/self/setgroups", "deny", report);
        write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1", report);
        write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1", report);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) give_up(report, "make / private");
    for (const char* name : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32", "proc", "dev"}) {
        const std::string host = std::string("/") + name, inside = root + host;
        struct stat info;
        if (lstat(host.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            char target[256];
            const ssize_t length = readlink(host.c_str(), target, sizeof target - 1);
            if (length < 0 || symlink(std::string(target, size_t(length)).c_str(), inside.c_str()) != 0)
                give_up(report, "link " + inside);
        } else if (mkdir(inside.c_str(), 0755) != 0 ||
                   mount(host.c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            give_up(report, "bind " + host);
        }
    }
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) give_up(report, "chroot");
}

}  // namespace q7test
