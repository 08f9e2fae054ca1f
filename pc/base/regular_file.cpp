#include "pc/base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pc {

const char* kind_of_file(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

namespace {

std::string system_reason(int error_number) { return std::string("cannot be read: ") + std::strerror(error_number); }

std::string kind_refused(mode_t mode) { return std::string("is ") + kind_of_file(mode); }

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

struct RegularFileOpen {
    OpenFile file;
    off_t size = 0;
};
using Opened = Result<RegularFileOpen, std::string>;

// `path` opened if it is a regular file; else why not. What the path
// names is first only looked at, through a handle that opens nothing (a
// FIFO's writer, a device's driver never notice it), and opened for
// reading through that handle once it is known to be a regular file, so
// that what is read is what was looked at.
Opened open_regular_file(const std::string& path) {
    OpenFile looked_at;
    looked_at.descriptor = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (looked_at.descriptor < 0) return Opened::failure(system_reason(errno));
    struct stat status {};
    if (fstat(looked_at.descriptor, &status) != 0) return Opened::failure(system_reason(errno));
    if (!S_ISREG(status.st_mode)) return Opened::failure(kind_refused(status.st_mode));
    RegularFileOpen open_file;
    const std::string through_handle = "/proc/self/fd/" + std::to_string(looked_at.descriptor);
    open_file.file.descriptor = open(through_handle.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (open_file.file.descriptor < 0) return Opened::failure(system_reason(errno));
    open_file.size = status.st_size;
    return Opened::success(std::move(open_file));
}

}  // namespace

RegularFileLaid read_regular_file_into(const std::string& path, std::span<char> into, FileEnd end) {
    const Opened opened = open_regular_file(path);
    if (!opened.ok()) return RegularFileLaid::failure(opened.error());
    const RegularFileOpen& open_file = opened.value();
    const size_t wanted = std::min<size_t>(into.size(), size_t(open_file.size));
    const off_t from = end == FileEnd::Start ? 0 : open_file.size - off_t(wanted);
    char* const place = end == FileEnd::Start ? into.data() : into.data() + into.size() - wanted;
    size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = pread(open_file.file.descriptor, place + filled, wanted - filled, from + off_t(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return RegularFileLaid::failure(system_reason(errno));
        if (got == 0) return RegularFileLaid::failure("shrank while it was read");
        filled += size_t(got);
    }
    return RegularFileLaid::success(filled);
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
    const OpenFile& file = open_file.file;
    // Read straight into the result, sized from the file's length, so each
    // of its pages is touched once. A file that shrinks meanwhile gives
    // fewer bytes; one that grows is read on in small steps.
    std::string bytes(std::min<size_t>(limit, size_t(open_file.size)), '\0');
    size_t filled = 0;
    ssize_t got = 1;
    while (filled < bytes.size() && (got = read_some(file.descriptor, bytes.data() + filled, bytes.size() - filled)) > 0)
        filled += size_t(got);
    bytes.resize(filled);
    char more[4096];
    while (got > 0 && bytes.size() < limit &&
           (got = read_some(file.descriptor, more, std::min(sizeof more, limit - bytes.size()))) > 0)
        bytes.append(more, size_t(got));
    if (got < 0) return RegularFileRead::failure(system_reason(errno));
    return RegularFileRead::success(std::move(bytes));
}

}  // namespace

RegularFileRead read_regular_file(const std::string& path, size_t limit) {
    const Opened opened = open_regular_file(path);
    if (!opened.ok()) return RegularFileRead::failure(opened.error());
    return read_open_file(opened.value(), limit);
}

RegularFileRead read_whole_regular_file(const std::string& path, size_t most) {
    const Opened opened = open_regular_file(path);
    if (!opened.ok()) return RegularFileRead::failure(opened.error());
    const std::string too_large = "is larger than " + size_text(most);
    if (uintmax_t(opened.value().size) > most) return RegularFileRead::failure(too_large);
    RegularFileRead read = read_open_file(opened.value(), most + 1);
    if (read.ok() && read.value().size() > most) return RegularFileRead::failure(too_large);
    return read;
}

}  // namespace pc
