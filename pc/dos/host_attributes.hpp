#pragma once
// The DOS attribute byte of a host file, kept where Wine and Samba look
// for it: read-only as "no write bit for anyone" in the mode, and all four
// of read-only, hidden, system and archive in a record, user.DOSATTRIB;
// or, where the file system keeps them itself (FAT, NTFS, SMB), there
// alone (attribute_store.hpp).
//
// A search only looks at an entry. A change takes the file in hand: the
// name is opened as a path only (nothing a device or FIFO would notice),
// beneath the drive's root and without following a last link; that handle
// is checked to be a regular file or directory, the very one the search
// looked at, and only then opened for reading, by reopening the checked
// handle, never the name. Everything after happens through that handle,
// inside a lock on the file that every run of this machine takes.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/attribute_store.hpp"
#include "pc/dos/directory_listing.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/dos/dosattrib_value.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/entry_xattr.hpp"
#include "pc/base/unique_fd.hpp"

namespace pc::dos {

namespace attribute {
constexpr uint8_t read_only = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t volume_label = 0x08;
constexpr uint8_t directory = 0x10;
constexpr uint8_t archive = 0x20;
// What a program may ask DOS to set.
constexpr uint8_t changeable = read_only | hidden | system | archive;
}  // namespace attribute

// A file's state as read at one moment.
struct HostFile {
    bool is_directory = false;
    bool dot_name = false;   // the host name begins with "."
    mode_t mode = 0;         // permission bits, setuid and the like included
    uid_t owner = 0;
    gid_t group = 0;
    // Which file it is: a file put in its place has another inode, or the
    // same inode number born at another moment (0: the filesystem keeps
    // no birth time).
    uint64_t device = 0, inode = 0;
    int64_t born_ns = 0;
    int64_t changed_ns = 0;  // the inode's last change
    // Last changed well before it was looked at, so that any change since
    // has moved `changed_ns`, however coarse the filesystem's clock.
    bool settled = false;
    // Where it was not: a file made anew on the inode number just freed, in
    // the same tick of that clock, has the same inode and birth time, so
    // the file system's own handle for it is kept too (which holds the
    // inode's generation); empty where the file system gives none.
    std::string identity;
    bool through_link = false;  // the entry is a link, and this what it leads to
    uint64_t size = 0;
    int64_t modified = 0;    // seconds since 1970

    // Where the file system keeps the attributes itself, its store and the
    // file's word there (empty when it could not be read): then the
    // attributes live there alone (attribute_store.hpp).
    const AttributeStore* store = nullptr;
    std::optional<uint32_t> store_word;

    // The record: what user.DOSATTRIB held, as read.
    enum class Stored { None, Parsed, Unreadable };
    Stored stored = Stored::None;
    std::vector<uint8_t> stored_value;
    DosattribValue parsed;

    uint8_t attribute_byte = 0;          // as DOS shows it
};

// What a search shows of an entry now; empty when it is gone or neither a
// regular file nor a directory (a link: what it leads to inside the drive).
std::optional<HostFile> look_at_entry(const Drive& drive, const DirectoryListing& directory,
                                      const std::string& host_name, EntryXattr& xattr);

// The user a run acts for: its effective user and its groups.
struct Caller {
    uid_t user = 0;
    std::vector<gid_t> groups;  // the effective group and the supplementary ones
    // May set a mode with the setgid bit on a file of any group
    // (CAP_FSETID, which the superuser may have dropped).
    bool sets_any_setgid = false;
    bool in_group(gid_t group) const;
};
Caller this_process_caller();

// A file taken in hand for a change: its handle, its lock, its state as
// read inside the lock. Closing it releases the lock.
struct HeldFile {
    HostFile state;
    UniqueFd handle;          // opened for reading; locked when `may_change`
    bool path_only = false;   // the caller may not read it: the handle is the checked path
    bool may_change = false;  // the caller owns it (or is the superuser) and may read it
    bool by_superuser = false;
    bool keeps_setgid = false;  // a mode the caller sets keeps the setgid bit

    HostCall read_value(std::vector<uint8_t>& value) const;
    HostCall write_value(const std::vector<uint8_t>& value) const;
    HostCall remove_value() const;
    HostCall set_mode(mode_t mode) const;
};

// Takes the entry in hand for `caller`. `shown` is what a search showed of
// it a moment ago, if one did: the handle must be that very file. On the
// built-in drive a link is followed only where it is the caller's or its
// owner owns what it leads to, as held. It fails with file not found when
// the name is gone, access denied when it now names something else
// (another file, a link, a FIFO, a device), is a link not followed, or
// cannot be opened or locked.
using Taking = Result<HeldFile, uint16_t>;
Taking take_entry(const Drive& drive, const DirectoryListing& directory, const std::string& host_name,
                  const HostFile* shown, const Caller& caller, const HandleReopener& reopener);

// Gives the held file the DOS attributes `wanted` (read-only, hidden,
// system, archive; the directory bit follows the file), where `changed`
// are the bits the caller changes. A call that changes no bit changes
// nothing, but for dropping bits of DOS's own beyond the four (40h) from
// the record, which no call can ask to keep. Read-only lives in the mode and the record alike; both follow
// `wanted` when the call changes read-only or wants it on a file whose
// mode may still be written (the record alone said so), and both are left
// as they are by any other call. Nothing is written when the mode and the
// record already say what is wanted. The writes come in an order after
// which a run cut short anywhere leaves the file as it was, as asked, or
// showing read-only (the same change run again then completes it); a change
// that fails is undone and answers access denied, one whose undo fails as
// well answers write fault (the file is then as the next search shows
// it). A change that would cost the mode a bit (the kernel drops setgid
// when a user outside the file's group and without CAP_FSETID sets its
// mode, the superuser included) is refused before
// anything is written. `creation_mask` limits the write bits that
// clearing read-only gives back. Where the file system keeps the
// attributes itself, its word alone is changed (change_in_store).
DosResult change_host_attributes(HeldFile& file, uint8_t wanted, uint8_t changed, mode_t creation_mask);

}  // namespace pc::dos
