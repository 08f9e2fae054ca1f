#include "pc/base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
    int descriptor = -1;
    OpenFile() = default;
    OpenFile(OpenFile&& other) noexcept : descriptor(other.descriptor) { other.descriptor = -1; }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (descriptor >= 0) close(descriptor);
    }
};

// Opens `path` if it is a regular file; else `problem` says why not.
struct RegularFileOpen {
    OpenFile file;
    off_t size = 0;
    std::string problem;
};

RegularFileOpen open_regular_file(const std::string& path) {
    RegularFileOpen open_file;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    open_file.file.descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (open_file.file.descriptor < 0) {
        open_file.problem = system_reason(errno);
        return open_file;
    }
    struct stat status {};
    if (fstat(open_file.file.descriptor, &status) != 0) {
        open_file.problem = system_reason(errno);
        return open_file;
    }
    if (!S_ISREG(status.st_mode)) open_file.problem = kind_refused(status.st_mode);
    open_file.size = status.st_size;
    return open_file;
}

}  // namespace

RegularFileLaid read_regular_file_into(const std::string& path, std::span<char> into, FileEnd end) {
    RegularFileLaid laid;
    const RegularFileOpen open_file = open_regular_file(path);
    if (!open_file.problem.empty()) {
        laid.problem = open_file.problem;
        return laid;
    }
    const size_t wanted = std::min<size_t>(into.size(), size_t(open_file.size));
    const off_t from = end == FileEnd::Start ? 0 : open_file.size - off_t(wanted);
    char* const place = end == FileEnd::Start ? into.data() : into.data() + into.size() - wanted;
    size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = pread(open_file.file.descriptor, place + filled, wanted - filled, from + off_t(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            laid.problem = system_reason(errno);
            return laid;
        }
        if (got == 0) {
            laid.problem = "shrank while it was read";
            return laid;
        }
        filled += size_t(got);
    }
    laid.size = filled;
    return laid;
}

namespace {

// "4 MiB", "64 KiB", "100 bytes".
std::string size_text(size_t bytes) {
    if (bytes != 0 && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Up to `limit` bytes of an open regular file, whatever its length says.
RegularFileRead read_open_file(const RegularFileOpen& open_file, size_t limit) {
    RegularFileRead read;
    const OpenFile& file = open_file.file;
    // Read straight into the result, sized from the file's length, so each
    // of its pages is touched once. A file that shrinks meanwhile gives
    // fewer bytes; one that grows is read on in small steps.
    read.bytes.resize(std::min<size_t>(limit, size_t(open_file.size)));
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

}  // namespace

RegularFileRead read_regular_file(const std::string& path, size_t limit) {
    const RegularFileOpen open_file = open_regular_file(path);
    if (!open_file.problem.empty()) return {.bytes = {}, .problem = open_file.problem};
    return read_open_file(open_file, limit);
}

RegularFileRead read_whole_regular_file(const std::string& path, size_t most) {
    const RegularFileOpen open_file = open_regular_file(path);
    if (!open_file.problem.empty()) return {.bytes = {}, .problem = open_file.problem};
    const std::string too_large = "is larger than " + size_text(most);
    if (uintmax_t(open_file.size) > most) return {.bytes = {}, .problem = too_large};
    RegularFileRead read = read_open_file(open_file, most + 1);
    if (read.bytes.size() > most) return {.bytes = {}, .problem = too_large};
    return read;
}

}  // namespace pc
