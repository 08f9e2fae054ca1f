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

// One read(), again when a signal cut it short: the bytes read, 0 at the
// end of the file, -1 with errno set on failure.
ssize_t read_some(int descriptor, char* into, size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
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
    // Read straight into the result, sized from the file's length, so each
    // of its pages is touched once. A file that shrinks meanwhile gives
    // fewer bytes; one that grows is read on in small steps.
    read.bytes.resize(std::min<size_t>(limit, size_t(status.st_size)));
    size_t filled = 0;
    ssize_t got = 1;
    while (filled < read.bytes.size() &&
           (got = read_some(file.descriptor, read.bytes.data() + filled, read.bytes.size() - filled)) > 0)
        filled += size_t(got);
    read.bytes.resize(filled);
    char more[4096];
    while (got > 0 && read.bytes.size() < limit &&
           (got = read_some(file.descriptor, more, std::min(sizeof more, limit - read.bytes.size()))) > 0)
        read.bytes.append(more, size_t(got));
    if (got < 0) {
        read.problem = system_reason(errno);
        read.bytes.clear();
    }
    return read;
}

}  // namespace pc
