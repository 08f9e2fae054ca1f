#pragma once
// Files on the host for tests of the stand-in DOS's file services: making
// them, and reading back their mode and user.DOSATTRIB.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace q7test {

inline void make_file(const std::string& path, size_t size = 0, mode_t mode = 0644) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const bool sized = size == 0 || ftruncate(fd, off_t(size)) == 0;
    close(fd);
    if (!sized) throw std::runtime_error("cannot size " + path);
    chmod(path.c_str(), mode);
}

inline void make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
}

inline mode_t file_mode(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return info.st_mode & 07777;
}

// The raw bytes of user.DOSATTRIB; empty optional when there is none.
inline std::optional<std::string> dosattrib_of(const std::string& path) {
    char value[512];
    const ssize_t got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (got < 0) return std::nullopt;
    return std::string(value, size_t(got));
}

// Linux lets a normal user set a user attribute only on a file it may
// write: the owner's write bit is lent for the moment of the write.
inline void set_dosattrib(const std::string& path, const std::string& value) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    const bool lend = geteuid() != 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR);
    if (lend) chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
    const bool done = setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
    if (lend) chmod(path.c_str(), info.st_mode & 07777);
    if (!done) throw std::runtime_error("cannot set user.DOSATTRIB on " + path);
}

// Nanoseconds of the inode's last change: unchanged when nothing was written.
inline long long change_time_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return (long long)info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
}

// Sets or clears the immutable flag; false when the filesystem refuses.
inline bool set_immutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// Why set_immutable failed, for a test that skips on it: only the superuser
// may set the flag, and not every filesystem keeps it.
inline std::string immutable_refused_reason() {
    return geteuid() != 0 ? "setting the immutable flag needs the superuser"
                          : "the filesystem refuses the immutable flag here";
}

}  // namespace q7test
