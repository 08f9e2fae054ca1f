#pragma once
// The DOS attribute byte of a host file, kept where Wine and Samba look
// for it: read-only as "no write bit for anyone" in the mode, and all four
// of read-only, hidden, system and archive in user.DOSATTRIB.
//
// A search only looks at an entry. A change takes the file in hand: the
// entry's type is checked through its directory's handle, the file is
// opened beneath the drive's root without following a last link (never
// in a way that blocks or acts: devices and FIFOs are not opened), the
// handle is checked to be the object looked at, and everything after
// happens through that handle, inside a lock that every run of this
// machine takes for the file.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/directory_listing.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/dos/dosattrib_value.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/unique_fd.hpp"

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
    uint64_t device = 0, inode = 0;
    bool through_link = false;  // the entry is a link, and this what it leads to
    uint64_t size = 0;
    int64_t modified = 0;    // seconds since 1970

    // NTFS's own attribute word, where the file system keeps one: then the
    // attributes live there alone (ntfs_attributes.hpp).
    std::optional<uint32_t> ntfs_word;

    enum class Stored { None, Parsed, Unreadable };
    Stored stored = Stored::None;        // what user.DOSATTRIB held
    std::vector<uint8_t> stored_value;
    DosattribValue parsed;

    uint8_t attribute_byte = 0;          // as DOS shows it
};

// What a search shows of an entry now; empty when it is gone or neither a
// regular file nor a directory (a link: what it leads to inside the drive).
std::optional<HostFile> look_at_entry(const Drive& drive, const DirectoryListing& directory,
                                      const std::string& host_name);

// A file taken in hand for a change: its handle, its lock, its state as
// read inside the lock. Closing it releases the lock.
class HeldFile {
public:
    HeldFile() = default;
    HeldFile(HeldFile&&) noexcept = default;
    HeldFile& operator=(HeldFile&&) noexcept = default;
    ~HeldFile();

    HostFile state;
    UniqueFd handle;
    bool path_only = false;  // opened as a path: the caller may not read it
    bool may_change = false; // the caller owns it (or is the superuser): it is locked
    bool by_superuser = false;
    std::shared_ptr<const DirectoryListing> locked_directory;  // the lock, when it is the directory's

    int read_value(std::vector<uint8_t>& value) const;
    int write_value(const std::vector<uint8_t>& value) const;
    int remove_value() const;
    int set_mode(mode_t mode) const;
};

// Takes the entry in hand for the user `user` (an effective user id);
// `error` is file not found when it is gone or is no longer what the
// directory showed, access denied when it cannot be opened or locked.
// `shown` is what a search showed of it a moment ago, if one did: its
// type is then not asked for again before the open.
struct Taking {
    uint16_t error = 0;
    HeldFile file;
};
Taking take_entry(const Drive& drive, const std::shared_ptr<const DirectoryListing>& directory,
                  const std::string& host_name, const HostFile* shown, uid_t user);

// Gives the held file the DOS attributes `wanted` (read-only, hidden,
// system, archive; the directory bit follows the file). Nothing is
// written when the mode and the extended attribute both already say so.
// The writes come in an order after which a run cut short anywhere leaves
// the file showing read-only until the same change completes it; a change
// that fails is undone and answers access denied, one whose undo fails as
// well answers write fault (the file is then as the next search shows
// it). `creation_mask` limits the write bits that clearing read-only
// gives back.
DosResult change_host_attributes(HeldFile& file, uint8_t wanted, mode_t creation_mask);

}  // namespace pc::dos
