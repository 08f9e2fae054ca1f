// The screen snapshot a description asks for, written at the end of a run.
#include "pc/screen/screen_snapshot.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "pc/base/regular_file.hpp"
#include "pc/base/unique_fd.hpp"
#include "pc/hex.hpp"
#include "pc/base/cp437.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

namespace {

std::string snapshot_text(const TextScreen& screen) {
    const ScreenSize size = screen.size();
    uint8_t row = 0, column = 0;
    screen.hardware_cursor(row, column);
    nlohmann::json lines = nlohmann::json::array();
    nlohmann::json attributes = nlohmann::json::array();
    for (uint8_t r = 1; r <= size.rows; ++r) {
        std::string text, colours;
        for (uint8_t c = 1; c <= size.columns; ++c) {
            const uint8_t character = screen.cell_character(r, c);
            if (character >= 0x20 && character < 0x7F) text.push_back(char(character));
            else text += cp437_glyph(character);
            colours += hex(screen.cell_attribute(r, c), 2);
        }
        lines.push_back(text);
        attributes.push_back(colours);
    }
    const nlohmann::json snapshot = {{"columns", size.columns}, {"rows", size.rows},
                                     {"cursor", {row, column}}, {"lines", lines}, {"attributes", attributes}};
    return snapshot.dump(1) + "\n";
}

SnapshotWritten failure(int error) {
    return SnapshotWritten::failure(std::string("cannot be written: ") + std::strerror(error));
}

// A new file beside the snapshot's name, made by this call alone (never
// an existing name, never through a link): its descriptor, its name in
// `temporary`; else the system's error number.
Result<int, int> make_temporary(int directory, const std::string& name, std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t random = 0;
        if (getrandom(&random, sizeof random, 0) != sizeof random) random = uint32_t(getpid()) * 2654435761u + attempt;
        temporary = "." + name.substr(0, 200) + "." + hex(random, 8);
        const int file = openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0) return Result<int, int>::success(file);
        if (errno != EEXIST) return Result<int, int>::failure(errno);
    }
    return Result<int, int>::failure(EEXIST);
}

bool write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

}  // namespace

SnapshotPlace::SnapshotPlace(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory_path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    directory_ = UniqueFd(open(directory_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory_) directory_error_ = errno;
}

SnapshotWritten SnapshotPlace::write(const TextScreen& screen) const {
    if (name_.empty() || name_ == "." || name_ == "..") return failure(EISDIR);
    if (!directory_) return failure(directory_error_);
    // Only a regular file is replaced: a link is never followed nor
    // replaced, a FIFO or a device never opened. The snapshot it is
    // replaced by keeps its permissions; a new one follows the creation
    // mask.
    struct stat there{};
    bool replacing = false;
    if (fstatat(directory_.get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(there.st_mode))
            return SnapshotWritten::failure(std::string("cannot be written: ") + kind_of_file(there.st_mode) + " stands there");
        replacing = true;
    } else if (errno != ENOENT) {
        return failure(errno);
    }

    std::string temporary;
    const Result<int, int> made = make_temporary(directory_.get(), name_, temporary);
    if (!made.ok()) return failure(made.error());
    const int file = made.value();
    // The permission bits only: a set-user-ID bit is no snapshot's.
    int error = replacing && fchmod(file, there.st_mode & 0777) != 0 ? errno : 0;
    if (error == 0 && !write_all(file, snapshot_text(screen))) error = errno;
    // A full disk may show only at the close, on some file systems.
    if (close(file) != 0 && error == 0) error = errno;
    // Renamed into place whole: a reader sees the old snapshot or the new.
    if (error == 0 && renameat(directory_.get(), temporary.c_str(), directory_.get(), name_.c_str()) != 0) error = errno;
    if (error != 0) {
        unlinkat(directory_.get(), temporary.c_str(), 0);
        return failure(error);
    }
    return SnapshotWritten::success();
}

}  // namespace pc
