#include "pc/host/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

std::string system_reason(int error_number) { return std::string("cannot be read: ") + std::strerror(error_number); }

std::string kind_refused(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Closes the descriptor however the read ends.
struct OpenFile {
    int descriptor;
    ~OpenFile() {
        if (descriptor >= 0) close(descriptor);
    }
};

}  // namespace

RegularFileRead read_regular_file(const std::string& path, size_t limit) {
    RegularFileRead read;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const OpenFile file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.descriptor < 0) {
        read.problem = system_reason(errno);
        return read;
    }
    struct stat status {};
    if (fstat(file.descriptor, &status) != 0) {
        read.problem = system_reason(errno);
        return read;
    }
    if (!S_ISREG(status.st_mode)) {
        read.problem = kind_refused(status.st_mode);
        return read;
    }
    char chunk[65536];
    while (read.bytes.size() < limit) {
        const ssize_t got = ::read(file.descriptor, chunk, std::min(sizeof chunk, limit - read.bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.problem = system_reason(errno);
            read.bytes.clear();
            return read;
        }
        if (got == 0) break;
        read.bytes.append(chunk, size_t(got));
    }
    return read;
}

}  // namespace pc
