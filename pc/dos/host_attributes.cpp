#include "pc/dos/host_attributes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos/entry_xattr.hpp"
#include "pc/dos/ntfs_attributes.hpp"

namespace pc::dos {

namespace {

constexpr const char* dosattrib_name = "user.DOSATTRIB";
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t read_bits = S_IRUSR | S_IRGRP | S_IROTH;
// Samba and Wine values are a few dozen bytes; room for a large one.
constexpr size_t value_room = 256;

// Bits of the attribute byte that only DOS's own bookkeeping may hold.
constexpr uint8_t never_shown = attribute::volume_label | attribute::directory | 0x80;

// How a regular file is opened for a change: for reading only, so that
// it can be locked; never waiting (a FIFO put there meanwhile) and never
// becoming a terminal's controller.
constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

uint8_t derived_attribute_byte(bool is_directory, bool dot_name, mode_t mode) {
    uint8_t byte = is_directory ? attribute::directory : attribute::archive;
    if (!is_directory && (mode & write_bits) == 0) byte |= attribute::read_only;
    if (dot_name) byte |= attribute::hidden;
    return byte;
}

uint8_t shown_attribute_byte(const HostFile& file) {
    if (file.stored != HostFile::Stored::Parsed)
        return derived_attribute_byte(file.is_directory, file.dot_name, file.mode);
    uint8_t byte = uint8_t(file.parsed.attributes) & ~never_shown;
    if (file.is_directory) byte |= attribute::directory;
    else if ((file.mode & write_bits) == 0) byte |= attribute::read_only;
    return byte;
}

// Reads user.DOSATTRIB with `get` (the value, or 0 bytes for its size);
// errno-style result, 0 when a value was read.
template <typename Get>
int read_value_with(Get get, std::vector<uint8_t>& value) {
    value.resize(value_room);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
        const ssize_t needed = get(nullptr, 0);
        if (needed < 0) return errno;
        value.resize(size_t(needed) + 16);
    }
    return ERANGE;
}

void fill_from_stat(HostFile& file, const struct stat& info, const std::string& host_name) {
    file.is_directory = S_ISDIR(info.st_mode);
    file.dot_name = !host_name.empty() && host_name.front() == '.';
    file.mode = info.st_mode & 07777;
    file.owner = info.st_uid;
    file.device = uint64_t(info.st_dev);
    file.inode = uint64_t(info.st_ino);
    file.size = file.is_directory ? 0 : uint64_t(info.st_size);
    file.modified = int64_t(info.st_mtim.tv_sec);
}

void fill_stored(HostFile& file, int error) {
    if (file.ntfs_word) {
        file.stored = HostFile::Stored::None;
        file.stored_value.clear();
        file.attribute_byte = ntfs_attribute_byte(*file.ntfs_word, file.is_directory);
        return;
    }
    if (error == 0) {
        const std::optional<DosattribValue> parsed = parse_dosattrib(file.stored_value);
        file.stored = parsed ? HostFile::Stored::Parsed : HostFile::Stored::Unreadable;
        if (parsed) file.parsed = *parsed;
    } else if (error == ENODATA || unsupported(error)) {
        file.stored = HostFile::Stored::None;
        file.stored_value.clear();
    } else {
        // The value exists or may exist but cannot be read: never overwrite it.
        file.stored = HostFile::Stored::Unreadable;
        file.stored_value.clear();
    }
    file.attribute_byte = shown_attribute_byte(file);
}

bool shown_to_dos(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode); }

// Every signal that could end the run held back while a file is in a
// state no rerun could mend; delivered when the block ends.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Another run of this machine holds a file's lock for a few system calls;
// a lock held longer is some other program's (flock(1), an editor), and a
// run does not wait on it for good: after about a second the change is
// refused. Polled every millisecond.
constexpr int lock_tries = 1000;
constexpr useconds_t lock_pause_us = 1000;

bool lock_exclusively(int fd) {
    for (int attempt = 0; attempt < lock_tries; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        usleep(lock_pause_us);
    }
    return false;
}

// The write bits that clearing read-only gives back: where the file may be
// read and the creation mask allows writing; at least the owner's.
mode_t restored_write_bits(mode_t mode, mode_t creation_mask) {
    const mode_t bits = ((mode & read_bits) >> 1) & ~creation_mask & write_bits;
    return bits ? bits : S_IWUSR;
}

}  // namespace

std::optional<HostFile> look_at_entry(const Drive& drive, const DirectoryListing& directory,
                                      const std::string& host_name) {
    HostFile file;
    struct stat info;
    const int dir = directory.handle.get();
    if (fstatat(dir, host_name.c_str(), &info, drive.confined ? AT_SYMLINK_NOFOLLOW : 0) != 0) return std::nullopt;
    int error = 0;
    if (S_ISLNK(info.st_mode)) {
        // A link on a confined drive: what the kernel finds beneath the root.
        const UniqueFd target(open_in_drive(drive, directory.relative_path_of(host_name), O_PATH));
        if (!target || fstat(target.get(), &info) != 0 || !shown_to_dos(info)) return std::nullopt;
        const std::string path = handle_path(target.get());
        file.ntfs_word = path_ntfs_word(path);
        if (!file.ntfs_word)
            error = read_value_with(
                [&](void* v, size_t n) { return getxattr(path.c_str(), dosattrib_name, v, n); }, file.stored_value);
        file.through_link = true;
    } else {
        if (!shown_to_dos(info)) return std::nullopt;
        // Through the directory's handle; the last component not followed
        // on a confined drive (it was no link a moment ago).
        file.ntfs_word = entry_ntfs_word(directory, host_name, !drive.confined, uint64_t(info.st_dev));
        if (!file.ntfs_word)
            error = read_value_with(
                [&](void* v, size_t n) { return entry_xattr(dir, host_name, !drive.confined, dosattrib_name, v, n); },
                file.stored_value);
    }
    fill_from_stat(file, info, host_name);
    fill_stored(file, error);
    return file;
}

HeldFile::~HeldFile() {
    if (locked_directory) flock(locked_directory->handle.get(), LOCK_UN);
}

int HeldFile::read_value(std::vector<uint8_t>& value) const {
    if (path_only) {
        const std::string path = handle_path(handle.get());
        return read_value_with([&](void* v, size_t n) { return getxattr(path.c_str(), dosattrib_name, v, n); },
                               value);
    }
    return read_value_with([&](void* v, size_t n) { return fgetxattr(handle.get(), dosattrib_name, v, n); }, value);
}

int HeldFile::write_value(const std::vector<uint8_t>& value) const {
    const int result = path_only ? setxattr(handle_path(handle.get()).c_str(), dosattrib_name, value.data(),
                                            value.size(), 0)
                                 : fsetxattr(handle.get(), dosattrib_name, value.data(), value.size(), 0);
    return result == 0 ? 0 : errno;
}

int HeldFile::remove_value() const {
    const int result = path_only ? removexattr(handle_path(handle.get()).c_str(), dosattrib_name)
                                 : fremovexattr(handle.get(), dosattrib_name);
    return result == 0 ? 0 : errno;
}

int HeldFile::set_mode(mode_t mode) const {
    const int result = path_only ? chmod(handle_path(handle.get()).c_str(), mode) : fchmod(handle.get(), mode);
    return result == 0 ? 0 : errno;
}

Taking take_entry(const Drive& drive, const std::shared_ptr<const DirectoryListing>& directory,
                  const std::string& host_name, const HostFile* shown, uid_t user) {
    Taking taking;
    taking.error = error_code::file_not_found;
    HeldFile& file = taking.file;
    const std::string relative = directory->relative_path_of(host_name);
    // On a confined drive the last component is never followed by the
    // open: a link is resolved on its own, beneath the root.
    const int no_follow = drive.confined ? O_NOFOLLOW : 0;

    struct stat seen {};
    if (shown && !shown->through_link) {
        seen.st_mode = shown->is_directory ? S_IFDIR : S_IFREG;
        seen.st_mode |= shown->mode;
        seen.st_uid = shown->owner;
        seen.st_dev = dev_t(shown->device);
        seen.st_ino = ino_t(shown->inode);
    } else if (fstatat(directory->handle.get(), host_name.c_str(), &seen,
                       drive.confined ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        return taking;
    }
    if (S_ISLNK(seen.st_mode) || (shown && shown->through_link)) {
        UniqueFd target(open_in_drive(drive, relative, O_PATH));
        if (!target || fstat(target.get(), &seen) != 0 || !shown_to_dos(seen)) return taking;
        // Opened again through the handle itself: the very object checked.
        file.handle = UniqueFd(open(handle_path(target.get()).c_str(), open_flags | O_CLOEXEC));
        if (!file.handle && errno == EACCES) {
            file.handle = std::move(target);
            file.path_only = true;
        }
    } else {
        if (!shown_to_dos(seen)) return taking;
        file.handle = UniqueFd(open_in_drive(drive, relative, open_flags | no_follow));
        if (!file.handle && errno == EACCES) {
            file.handle = UniqueFd(open_in_drive(drive, relative, O_PATH | no_follow));
            file.path_only = true;
        }
    }
    if (!file.handle) {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) taking.error = error_code::access_denied;
        return taking;
    }

    // Only its owner (or the superuser) may change a file's attributes;
    // nobody else takes the lock.
    file.by_superuser = user == 0;
    file.may_change = file.by_superuser || seen.st_uid == user;
    if (file.may_change) {
        // The lock is the file's own, except for a file its owner may not
        // read: every run locks that one's directory instead, whoever runs.
        if (seen.st_mode & S_IRUSR) {
            if (file.path_only || !lock_exclusively(file.handle.get())) {
                taking.error = error_code::access_denied;
                return taking;
            }
        } else {
            if (!lock_exclusively(directory->handle.get())) {
                taking.error = error_code::access_denied;
                return taking;
            }
            file.locked_directory = directory;
        }
    }
    struct stat now;
    if (fstat(file.handle.get(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino ||
        !shown_to_dos(now))
        return taking;
    // Given away meanwhile: no longer the caller's to change.
    if (!file.by_superuser && now.st_uid != user) file.may_change = false;
    fill_from_stat(file.state, now, host_name);
    file.state.ntfs_word = held_ntfs_word(*directory, file.handle.get(), file.path_only, uint64_t(now.st_dev));
    fill_stored(file.state, file.state.ntfs_word ? 0 : file.read_value(file.state.stored_value));
    taking.error = 0;
    return taking;
}

DosResult change_host_attributes(HeldFile& held, uint8_t wanted, mode_t creation_mask) {
    if (held.state.ntfs_word) return change_ntfs_attributes(held, wanted);
    const HostFile& file = held.state;
    wanted = (wanted & attribute::changeable) | (file.is_directory ? attribute::directory : 0);
    const bool read_only = wanted & attribute::read_only;

    // The mode says read-only exactly when the attribute does; a
    // directory's mode is never changed (its write bits say who may create
    // files in it).
    mode_t new_mode = file.mode;
    if (!file.is_directory && read_only) new_mode &= ~write_bits;
    if (!file.is_directory && !read_only && (file.mode & write_bits) == 0)
        new_mode |= restored_write_bits(file.mode, creation_mask);

    const DosResult denied = DosResult::failure(error_code::access_denied);
    const uint32_t old_word = file.stored == HostFile::Stored::Parsed ? file.parsed.attributes : 0;
    const uint32_t new_word = (old_word & ~uint32_t(0xFF)) | wanted;
    // Without a value, the mode and the name say it all while they show
    // what is wanted; a change writes the value too, as Wine does.
    const bool value_agrees = file.stored == HostFile::Stored::Parsed
                                  ? new_word == old_word
                                  : new_mode == file.mode &&
                                        derived_attribute_byte(file.is_directory, file.dot_name, file.mode) == wanted;
    if (value_agrees && new_mode == file.mode) return DosResult::success();
    if (!held.may_change) return denied;
    if (file.stored == HostFile::Stored::Unreadable) return denied;

    const std::vector<uint8_t> new_value =
        file.stored == HostFile::Stored::Parsed
            ? dosattrib_with_attributes(file.stored_value, file.parsed, new_word)
            : dosattrib_text(new_word);
    // Without extended attributes on the host, a change that the mode and
    // name alone express still succeeds.
    const auto value_may_fail = [&](int error) {
        return unsupported(error) && file.stored == HostFile::Stored::None &&
               derived_attribute_byte(file.is_directory, file.dot_name, new_mode) == wanted;
    };
    const auto put_value_back = [&] {
        return file.stored == HostFile::Stored::None ? held.remove_value() : held.write_value(file.stored_value);
    };

    // Linux lets nobody but the superuser set a user attribute on a file
    // without write permission: its owner gets owner write lent for that
    // one write, with no signal ending the run before it is taken back.
    // Answers the write's error, or write fault when the loan stays.
    const auto write_value_at = [&](mode_t mode_now) {
        if (held.by_superuser || file.is_directory || (mode_now & S_IWUSR)) return held.write_value(new_value);
        const EndingSignalsHeld held_signals;
        if (held.set_mode(mode_now | S_IWUSR) != 0) return EACCES;
        const int error = held.write_value(new_value);
        if (held.set_mode(mode_now) != 0) return -1;
        return error;
    };
    const auto failed = [&](int error) {
        return error < 0 ? DosResult::failure(error_code::write_fault) : denied;
    };

    if (new_mode == file.mode) {
        const int error = write_value_at(file.mode);
        return error == 0 || value_may_fail(error) ? DosResult::success() : failed(error);
    }
    if (read_only) {
        // Setting read-only: the value first (while the file may still be
        // written), then the mode. Cut short between, the file shows
        // read-only and the same change writes the mode.
        const int error = value_agrees ? 0 : write_value_at(file.mode);
        if (error != 0 && !value_may_fail(error)) return failed(error);
        if (held.set_mode(new_mode) != 0) {
            if (error == 0 && !value_agrees && put_value_back() != 0)
                return DosResult::failure(error_code::write_fault);
            return denied;
        }
        return DosResult::success();
    }
    // Clearing read-only: the mode first, then the value (the file may now
    // be written). Cut short between, the value still shows read-only and
    // the same change writes it.
    if (held.set_mode(new_mode) != 0) return denied;
    const int error = value_agrees ? 0 : write_value_at(new_mode);
    if (error < 0) return failed(error);
    if (error != 0 && !value_may_fail(error)) {
        if (held.set_mode(file.mode) != 0) return DosResult::failure(error_code::write_fault);
        return denied;
    }
    return DosResult::success();
}

}  // namespace pc::dos
