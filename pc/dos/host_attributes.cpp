#include "pc/dos/host_attributes.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "pc/dos/access_acl.hpp"
#include "pc/base/settled.hpp"
#include "pc/dos/change_steps.hpp"

namespace pc::dos {

namespace {

constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t read_bits = S_IRUSR | S_IRGRP | S_IROTH;

// Bits of the attribute byte that only DOS's own bookkeeping may hold.
constexpr uint8_t never_shown = attribute::volume_label | attribute::directory | 0x80;

// How a checked handle is opened again for a change: for reading only, so
// that it can be locked and its record read and written; never becoming a
// terminal's controller.
constexpr int reopen_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// What a look asks of an entry's inode.
constexpr unsigned statx_mask = STATX_BASIC_STATS | STATX_BTIME;

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

int64_t nanoseconds(const statx_timestamp& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool shown_to_dos(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// The record: where the four attributes are kept besides the mode, read
// and written whole. Wine's and Samba's forms are read and written by
// dosattrib_value; a change writes back the form it found.
constexpr const char* record_name = "user.DOSATTRIB";
// Samba and Wine values are a few dozen bytes; room for a large one.
constexpr size_t record_room = 256;

uint8_t derived_attribute_byte(bool is_directory, bool dot_name, mode_t mode) {
    uint8_t byte = is_directory ? attribute::directory : attribute::archive;
    if (!is_directory && (mode & write_bits) == 0) byte |= attribute::read_only;
    if (dot_name) byte |= attribute::hidden;
    return byte;
}

uint8_t shown_attribute_byte(const HostFile& file) {
    if (file.store) {
        if (file.store_word) return store_attribute_byte(*file.store_word, file.is_directory);
        // A word that cannot be read: what the mode says; the name plays no part.
        return derived_attribute_byte(file.is_directory, false, file.mode);
    }
    if (file.stored != HostFile::Stored::Parsed)
        return derived_attribute_byte(file.is_directory, file.dot_name, file.mode);
    // A program is shown DOS's bits alone, as on every file system.
    uint8_t byte = uint8_t(file.parsed.attributes) & attribute::changeable;
    if (file.is_directory) byte |= attribute::directory;
    else if ((file.mode & write_bits) == 0) byte |= attribute::read_only;
    return byte;
}

// Reads the record with `get` (the value, or 0 bytes for its size).
template <typename Get>
HostCall read_record_with(Get get, std::vector<uint8_t>& value) {
    // Read into the stack first: most files have no record, or a short one.
    uint8_t room[record_room];
    const ssize_t first = get(room, sizeof room);
    if (first >= 0) {
        value.assign(room, room + first);
        return HostCall::success();
    }
    if (errno != ERANGE) return HostCall::failure(errno);
    // Larger: its size asked, then read, twice at most (it may grow meanwhile).
    for (int attempt = 1; attempt < 3; ++attempt) {
        const ssize_t needed = get(nullptr, 0);
        if (needed < 0) return HostCall::failure(errno);
        value.resize(size_t(needed) + 16);
        const ssize_t got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return HostCall::success();
        }
        if (errno != ERANGE) return HostCall::failure(errno);
    }
    return HostCall::failure(ERANGE);
}

// Bits of DOS's own byte beyond the four that a record may hold (40h):
// never shown, and dropped by any change with switches.
uint8_t record_own_bits(const HostFile& file) {
    if (file.stored != HostFile::Stored::Parsed) return 0;
    return uint8_t(file.parsed.attributes) & ~(attribute::changeable | never_shown);
}

void fill_stored(HostFile& file, const HostCall& read) {
    if (file.store) {
        file.stored = HostFile::Stored::None;
        file.stored_value.clear();
        file.attribute_byte = shown_attribute_byte(file);
        return;
    }
    if (read.ok()) {
        const std::optional<DosattribValue> parsed = parse_dosattrib(file.stored_value);
        file.stored = parsed ? HostFile::Stored::Parsed : HostFile::Stored::Unreadable;
        if (parsed) file.parsed = *parsed;
    } else if (read.error() == ENODATA || unsupported(read.error())) {
        file.stored = HostFile::Stored::None;
        file.stored_value.clear();
    } else {
        // The value exists or may exist but cannot be read: never overwrite it.
        file.stored = HostFile::Stored::Unreadable;
        file.stored_value.clear();
    }
    file.attribute_byte = shown_attribute_byte(file);
}

void fill_from_statx(HostFile& file, const struct statx& info, const std::string& host_name) {
    file.is_directory = S_ISDIR(info.stx_mode);
    file.dot_name = !host_name.empty() && host_name.front() == '.';
    file.mode = info.stx_mode & 07777;
    file.owner = info.stx_uid;
    file.group = info.stx_gid;
    file.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    file.inode = info.stx_ino;
    file.born_ns = (info.stx_mask & STATX_BTIME) ? nanoseconds(info.stx_btime) : 0;
    file.changed_ns = nanoseconds(info.stx_ctime);
    file.size = file.is_directory ? 0 : info.stx_size;
    file.modified = info.stx_mtime.tv_sec;
}

bool same_file(const HostFile& shown, const struct statx& info) {
    if (S_ISDIR(info.stx_mode) != shown.is_directory) return false;
    if (makedev(info.stx_dev_major, info.stx_dev_minor) != shown.device || info.stx_ino != shown.inode) return false;
    return shown.born_ns == 0 || !(info.stx_mask & STATX_BTIME) || nanoseconds(info.stx_btime) == shown.born_ns;
}

bool stat_handle(int fd, struct statx& info) { return statx(fd, "", AT_EMPTY_PATH, statx_mask, &info) == 0; }

// The file system's own handle for the object behind `fd` (its type and
// bytes), which tells it apart from an object made since on the same
// inode number; empty where the file system gives none.
std::string file_identity(int fd) {
    alignas(file_handle) unsigned char room[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(room);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount_id = 0;
    if (name_to_handle_at(fd, "", handle, &mount_id, AT_EMPTY_PATH) != 0) return {};
    std::string identity(reinterpret_cast<const char*>(&handle->handle_type), sizeof handle->handle_type);
    identity.append(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes);
    return identity;
}

// What a link on the built-in drive leads to, as a path-only handle: the
// text of the link held (which never changes) resolved from the link's
// directory, followed only where the link is the caller's or its owner
// owns what it reaches, so that nobody's link leads the superuser to
// another's file. Refused: empty, with EACCES.
UniqueFd follow_held_link(const DirectoryListing& directory, int link, uid_t link_owner, const Caller& caller) {
    char text[PATH_MAX];
    const ssize_t length = readlinkat(link, "", text, sizeof text - 1);
    if (length <= 0) return UniqueFd();
    text[length] = 0;
    UniqueFd target(openat(directory.handle.get(), text, O_PATH | O_CLOEXEC));
    if (!target || link_owner == caller.user) return target;
    struct statx reached;
    if (!stat_handle(target.get(), reached) || reached.stx_uid != link_owner) {
        target.reset();
        errno = EACCES;
    }
    return target;
}

// The entry as a path-only handle: on a mapped drive beneath its root, the
// last component followed only when `follow` (and then beneath the root
// too); on the built-in drive through the directory's handle, a last
// link followed as follow_held_link allows.
struct PathHandle {
    UniqueFd fd;
    // What the handle showed where it was looked at here already (an
    // entry of the built-in drive that is no link): looked at once.
    std::optional<struct statx> looked_at;
};

PathHandle open_path(const Drive& drive, const DirectoryListing& directory, const std::string& host_name,
                     bool follow, const Caller& caller) {
    if (drive.confined)
        return {UniqueFd(open_in_drive(drive, directory.relative_path_of(host_name), O_PATH | (follow ? 0 : O_NOFOLLOW))),
                std::nullopt};
    UniqueFd entry(openat(directory.handle.get(), host_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statx info;
    if (!entry) return {};
    if (!stat_handle(entry.get(), info)) return {std::move(entry), std::nullopt};
    if (!S_ISLNK(info.stx_mode)) return {std::move(entry), info};
    return {follow_held_link(directory, entry.get(), info.stx_uid, caller), std::nullopt};
}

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

// On a file with an access ACL the group bits are its mask: the mask's
// write bit comes back wherever the ACL lets one of the group class write
// (the creation mask does not narrow an ACL its owner set).
mode_t acl_mask_write_bit(const HeldFile& held) {
    return held.path_only || !acl_group_class_writes(held.handle.get()).value_or(false) ? 0 : S_IWGRP;
}

// Whether the process holds `capability` in its effective set now.
bool effective_capability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return data[capability / 32].effective & (1u << (capability % 32));
}

}  // namespace

std::optional<HostFile> look_at_entry(const Drive& drive, const DirectoryListing& directory,
                                      const std::string& host_name, EntryXattr& xattr) {
    HostFile file;
    struct statx info;
    const int dir = directory.handle.get();
    if (statx(dir, host_name.c_str(), drive.confined ? AT_SYMLINK_NOFOLLOW : 0, statx_mask, &info) != 0)
        return std::nullopt;
    HostCall read = HostCall::success();
    if (S_ISLNK(info.stx_mode)) {
        // A link on a confined drive: what the kernel finds beneath the root.
        const UniqueFd target(open_in_drive(drive, directory.relative_path_of(host_name), O_PATH));
        if (!target || !stat_handle(target.get(), info) || !shown_to_dos(info.stx_mode)) return std::nullopt;
        const std::string path = handle_path(target.get());
        file.store = handle_store(directory, target.get(), true, makedev(info.stx_dev_major, info.stx_dev_minor));
        if (file.store) file.store_word = file.store->handle_word(target.get(), true);
        else
            read = read_record_with(
                [&](void* v, size_t n) { return getxattr(path.c_str(), record_name, v, n); }, file.stored_value);
        file.through_link = true;
        if (!settled(nanoseconds(info.stx_ctime))) file.identity = file_identity(target.get());
    } else {
        if (!shown_to_dos(info.stx_mode)) return std::nullopt;
        if (!settled(nanoseconds(info.stx_ctime))) {
            // Changed a moment ago: looked at again through a handle of its
            // own, so that its state and its identity are one object's.
            const UniqueFd entry(openat(dir, host_name.c_str(), O_PATH | O_CLOEXEC | (drive.confined ? O_NOFOLLOW : 0)));
            if (!entry || !stat_handle(entry.get(), info) || !shown_to_dos(info.stx_mode)) return std::nullopt;
            file.identity = file_identity(entry.get());
        }
        // Through the directory's handle; the last component not followed
        // on a confined drive (it was no link a moment ago).
        const EntrySeen seen{directory, host_name, !drive.confined, makedev(info.stx_dev_major, info.stx_dev_minor),
                             info.stx_ino};
        file.store = entry_store(seen);
        if (file.store) file.store_word = file.store->entry_word(seen, xattr);
        else
            read = read_record_with(
                [&](void* v, size_t n) {
                    return xattr.read(dir, {directory.device, directory.inode}, host_name, !drive.confined,
                                      record_name, v, n);
                },
                file.stored_value);
    }
    fill_from_statx(file, info, host_name);
    file.settled = settled(file.changed_ns);
    fill_stored(file, read);
    return file;
}

bool Caller::in_group(gid_t group) const { return std::find(groups.begin(), groups.end(), group) != groups.end(); }

Caller this_process_caller() {
    Caller caller;
    caller.user = geteuid();
    caller.sets_any_setgid = effective_capability(CAP_FSETID);
    caller.groups.push_back(getegid());
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        const int got = getgroups(count, more.data());
        if (got > 0) caller.groups.insert(caller.groups.end(), more.begin(), more.begin() + got);
    }
    return caller;
}

HostCall HeldFile::read_value(std::vector<uint8_t>& value) const {
    return read_record_with([&](void* v, size_t n) { return fgetxattr(handle.get(), record_name, v, n); }, value);
}

HostCall HeldFile::write_value(const std::vector<uint8_t>& value) const {
    return host_call(fsetxattr(handle.get(), record_name, value.data(), value.size(), 0) == 0);
}

HostCall HeldFile::remove_value() const { return host_call(fremovexattr(handle.get(), record_name) == 0); }

HostCall HeldFile::set_mode(mode_t mode) const { return host_call(fchmod(handle.get(), mode) == 0); }

Taking take_entry(const Drive& drive, const DirectoryListing& directory, const std::string& host_name,
                  const HostFile* shown, const Caller& caller, const HandleReopener& reopener) {
    HeldFile file;
    const auto refuse = [](uint16_t code) { return Taking::failure(code); };
    const auto gone_or_refused = [&] {
        return refuse(errno == ENOENT || errno == ENOTDIR ? error_code::file_not_found : error_code::access_denied);
    };

    // 1. The name, as a path only: opening it so acts on nothing.
    PathHandle opened = open_path(drive, directory, host_name, shown && shown->through_link, caller);
    UniqueFd path = std::move(opened.fd);
    struct statx info;
    if (!path) return gone_or_refused();
    if (opened.looked_at) info = *opened.looked_at;
    else if (!stat_handle(path.get(), info)) return refuse(error_code::access_denied);
    if (S_ISLNK(info.stx_mode) && !shown) {
        // A link, and no search said what it led to: what it leads to
        // beneath the root.
        opened = open_path(drive, directory, host_name, true, caller);
        path = std::move(opened.fd);
        if (!path) return gone_or_refused();
        if (opened.looked_at) info = *opened.looked_at;
        else if (!stat_handle(path.get(), info)) return refuse(error_code::access_denied);
    }
    // 2. Checked: a regular file or a directory, and the one the search
    // looked at. Anything else was put in its place since.
    if (!shown_to_dos(info.stx_mode) || (shown && !same_file(*shown, info))) return refuse(error_code::access_denied);
    if (shown && !shown->identity.empty() && file_identity(path.get()) != shown->identity)
        return refuse(error_code::access_denied);

    // 3. Opened by reopening the checked handle: the very object checked.
    file.handle = UniqueFd(reopener.reopen(path.get(), reopen_flags));
    file.by_superuser = caller.user == 0;
    // Only its owner (or the superuser) may change a file's attributes,
    // and only one who may read it can read its record: nobody else takes
    // the lock. Every run that may change a file locks the file itself.
    const bool readable = bool(file.handle);
    if (readable) {
        path.reset();
    } else if (errno == EACCES) {
        file.handle = std::move(path);
        file.path_only = true;
    } else {
        return gone_or_refused();
    }
    file.may_change = readable && (file.by_superuser || info.stx_uid == caller.user);
    if (file.may_change && !lock_exclusively(file.handle.get())) return refuse(error_code::access_denied);
    if (file.may_change) Q7_CHANGE_STEP(Locked);

    // 4. Its state inside the lock.
    if (readable && !stat_handle(file.handle.get(), info)) return refuse(error_code::access_denied);
    fill_from_statx(file.state, info, host_name);
    // Given away meanwhile: no longer the caller's to change.
    if (!file.by_superuser && file.state.owner != caller.user) file.may_change = false;
    file.keeps_setgid = caller.sets_any_setgid || caller.in_group(file.state.group);
    if (shown && readable && shown->settled && shown->changed_ns == file.state.changed_ns) {
        // Unchanged since the search read it: its attributes are the ones
        // read then.
        file.state.store = shown->store;
        file.state.store_word = shown->store_word;
        file.state.stored = shown->stored;
        file.state.stored_value = shown->stored_value;
        file.state.parsed = shown->parsed;
        file.state.attribute_byte = shown_attribute_byte(file.state);
        return Taking::success(std::move(file));
    }
    file.state.store = handle_store(directory, file.handle.get(), file.path_only, file.state.device);
    if (file.state.store) {
        file.state.store_word = file.state.store->handle_word(file.handle.get(), file.path_only);
        fill_stored(file.state, HostCall::success());
    } else {
        fill_stored(file.state, readable ? file.read_value(file.state.stored_value) : HostCall::failure(EACCES));
    }
    return Taking::success(std::move(file));
}

DosResult change_host_attributes(HeldFile& held, uint8_t wanted, uint8_t changed, mode_t creation_mask) {
    // A request that changes no bit (a program sets every file it lists,
    // also to the byte it was shown) leaves the file exactly as it is; but
    // where the byte shown holds bits of DOS's own beyond the four (40h),
    // the request, which cannot hold them, drops them from the record, as
    // DOS drops them from its directory entry.
    changed &= attribute::changeable;
    // A request that holds read-only leaves the file read-only in its mode
    // too, also where the record alone said so (a run cut short between
    // its record and its mode, or owner write left lent): the same
    // request run again mends it.
    if (!held.state.store && !held.state.is_directory && (wanted & attribute::read_only) &&
        (held.state.mode & write_bits))
        changed |= attribute::read_only;
    const bool drops_own_bits = record_own_bits(held.state) != 0;
    if (changed == 0 && (held.state.store || !drops_own_bits)) return DosResult::success();
    if (held.state.store) return change_in_store(held, wanted);
    const HostFile& file = held.state;
    wanted = (wanted & attribute::changeable) | (file.is_directory ? attribute::directory : 0);
    const bool read_only_follows = changed & attribute::read_only;
    const bool read_only = wanted & attribute::read_only;

    // Where read-only follows the call, the mode says read-only exactly
    // when the attribute does; a directory's mode is never changed (its
    // write bits say who may create files in it).
    mode_t new_mode = file.mode;
    if (read_only_follows && !file.is_directory) {
        if (read_only) new_mode &= ~write_bits;
        else if ((file.mode & write_bits) == 0)
            new_mode |= restored_write_bits(file.mode, creation_mask) | acl_mask_write_bit(held);
    }

    const DosResult denied = DosResult::failure(error_code::access_denied);
    const bool parsed = file.stored == HostFile::Stored::Parsed;
    const uint32_t old_word = parsed ? file.parsed.attributes : 0;
    // Where it does not, the record keeps its own read-only bit.
    uint32_t new_byte = wanted;
    if (!read_only_follows && parsed) new_byte = (new_byte & ~attribute::read_only) | (old_word & attribute::read_only);
    const uint32_t new_word = (old_word & ~uint32_t(0xFF)) | new_byte;
    // Without a record, the mode and the name say it all while they show
    // what is wanted; a change writes the record too, as Wine does.
    const bool value_agrees = parsed ? new_word == old_word
                                     : new_mode == file.mode &&
                                           derived_attribute_byte(file.is_directory, file.dot_name, file.mode) == wanted;
    if (value_agrees && new_mode == file.mode) return DosResult::success();
    if (!held.may_change) return denied;
    if (file.stored == HostFile::Stored::Unreadable) return denied;

    // Linux lets nobody but the superuser set a user attribute on a file
    // without write permission: its owner gets owner write lent for that
    // one write. Clearing read-only writes the record after the mode.
    const mode_t mode_at_record = read_only ? file.mode : new_mode;
    const bool lends = !value_agrees && !held.by_superuser && !file.is_directory && !(mode_at_record & S_IWUSR);
    // A mode set by someone outside the file's group loses the setgid bit,
    // and putting it back cannot bring the bit back.
    if ((new_mode != file.mode || lends) && (file.mode & S_ISGID) && !held.keeps_setgid) return denied;

    const std::vector<uint8_t> new_value =
        parsed ? dosattrib_with_attributes(file.stored_value, file.parsed, new_word) : dosattrib_text(new_word);
    // Without extended attributes on the host, a change that the mode and
    // name alone express still succeeds.
    const auto value_may_fail = [&](int error) {
        return unsupported(error) && file.stored == HostFile::Stored::None &&
               derived_attribute_byte(file.is_directory, file.dot_name, new_mode) == wanted;
    };
    const auto put_value_back = [&] {
        return file.stored == HostFile::Stored::None ? held.remove_value() : held.write_value(file.stored_value);
    };

    // The record written, with owner write lent where needed and no signal
    // ending the run before it is taken back. A failure holds the write's
    // error, or says that the loan could not be taken back (a write fault).
    struct RecordUnwritten {
        int error = 0;
        bool loan_stays = false;
    };
    using RecordWrite = Result<void, RecordUnwritten>;
    const auto write_record = [&]() -> RecordWrite {
        if (!lends) {
            const HostCall written = held.write_value(new_value);
            if (!written.ok()) return RecordWrite::failure({written.error()});
            Q7_CHANGE_STEP(RecordWritten);
            return RecordWrite::success();
        }
        const EndingSignalsHeld held_signals;
        if (!held.set_mode(mode_at_record | S_IWUSR).ok()) return RecordWrite::failure({EACCES});
        Q7_CHANGE_STEP(WriteBitLent);
        const HostCall written = held.write_value(new_value);
        if (written.ok()) Q7_CHANGE_STEP(RecordWritten);
        const int error = written.ok() ? 0 : written.error();
        if (!held.set_mode(mode_at_record).ok()) return RecordWrite::failure({error, true});
        if (!written.ok()) return RecordWrite::failure({error});
        return RecordWrite::success();
    };
    // A record that could not be written where the change needs none.
    const auto record_may_fail = [&](const RecordWrite& write) {
        return !write.error().loan_stays && value_may_fail(write.error().error);
    };
    const auto set_new_mode = [&] {
        const HostCall set = held.set_mode(new_mode);
        if (set.ok()) Q7_CHANGE_STEP(ModeWritten);
        return set.ok();
    };
    const auto failed = [&](const RecordWrite& write) {
        return write.error().loan_stays ? DosResult::failure(error_code::write_fault) : denied;
    };

    if (new_mode == file.mode) {
        const RecordWrite written = write_record();
        return written.ok() || record_may_fail(written) ? DosResult::success() : failed(written);
    }
    if (read_only) {
        // Setting read-only: the record first (while the file may still be
        // written), then the mode. Cut short between, the file shows
        // read-only and the same change writes the mode.
        const RecordWrite written = value_agrees ? RecordWrite::success() : write_record();
        if (!written.ok() && !record_may_fail(written)) return failed(written);
        if (!set_new_mode()) {
            if (written.ok() && !value_agrees && !put_value_back().ok())
                return DosResult::failure(error_code::write_fault);
            return denied;
        }
        return DosResult::success();
    }
    // Clearing read-only: the mode first, then the record (the file may
    // now be written). Cut short between, the record still shows read-only
    // and the same change writes it.
    if (!set_new_mode()) return denied;
    const RecordWrite written = value_agrees ? RecordWrite::success() : write_record();
    if (!written.ok() && written.error().loan_stays) return failed(written);
    if (!written.ok() && !record_may_fail(written)) {
        if (!held.set_mode(file.mode).ok()) return DosResult::failure(error_code::write_fault);
        return denied;
    }
    return DosResult::success();
}

}  // namespace pc::dos
