#pragma once
// One host directory as DOS sees it: its regular files and directories
// (".", "..", devices, sockets, broken links and links that lead outside
// the drive left out), host names in byte order, each with its short name:
// the one its file system keeps, on FAT and NTFS, else one made here.
// A listing keeps the handle of the directory it read: the entries it
// names are looked at and opened through that handle or the drive's.
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pc/dos/dos_names.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/short_name_index.hpp"
#include "pc/base/unique_fd.hpp"

namespace pc::dos {

class AttributeStore;

struct DirectoryEntry {
    std::string host_name;
    ShortName short_name;
    bool is_directory = false;
};

struct DirectoryListing {
    char drive = 0;
    std::vector<std::string> components;  // host names from the drive's root down to it
    UniqueFd handle;                      // the directory, opened for reading
    std::vector<DirectoryEntry> entries;
    ShortNameIndex by_short_name;  // 11-byte name -> entry
    // Upper-cased host name -> first entry; made when first needed (only
    // names that are no short names are looked up by it).
    mutable std::optional<std::unordered_map<std::string, uint32_t>> by_folded_name;
    // 11-byte names that entries gone since an earlier read had in this run.
    std::unordered_set<std::string> retired_names;
    // What the directory looked like when it was read, and whether it had
    // last changed well before (else a change in the same clock tick may
    // leave its times as they were).
    uint64_t device = 0, inode = 0;
    int64_t modified_ns = 0, changed_ns = 0;
    bool settled = false;
    // Where its file system keeps DOS's attributes itself, their store
    // (attribute_store.hpp); null where they are user.DOSATTRIB's and the mode's.
    const AttributeStore* store = nullptr;

    // The path of an entry below the drive's root.
    std::string relative_path_of(const std::string& host_name) const;
};

// The entry that a DOS name (no wildcards) names: its short name first,
// then, for a directory component, the name cut to 8.3 as DOS cuts it
// ("SUBDIRECTORY" is "SUBDIREC"), then the host name as it is, then, for
// a name that is no valid 8.3 name, the host name without regard to case.
// A valid 8.3 name names only the entry that has it as its short name; a
// device name names no entry, nor does a last component with a second dot
// ("A.TXT.BAK"), which DOS refuses.
enum class NameRole { LastComponent, DirectoryComponent };
std::optional<uint32_t> find_entry(const DirectoryListing& listing, std::string_view dos_name,
                                   NameRole role = NameRole::LastComponent);

class EntryXattr;

// The listings read during one run, by drive and directory.
class ListingCache {
public:
    // `xattr` reads the DOS names an NTFS directory's entries have.
    explicit ListingCache(EntryXattr& xattr) : xattr_(xattr) {}

    // The listing of the directory `components` below the drive's root,
    // read through the drive's handle. A listing read earlier is reused
    // while the directory has not changed, unless `fresh` asks for a new
    // read. A new read keeps the short names that entries had in earlier
    // reads of the same directory during this run. Empty when the
    // directory cannot be opened or read.
    std::shared_ptr<const DirectoryListing> list(const Drive& drive, char letter,
                                                 const std::vector<std::string>& components, bool fresh = false);

    // The listing kept for that directory, without looking at the disk.
    std::shared_ptr<const DirectoryListing> kept(char letter, const std::vector<std::string>& components) const;

private:
    struct KeptListing {
        std::shared_ptr<const DirectoryListing> listing;  // its drive and components say which it is
    };
    std::shared_ptr<const DirectoryListing> read_listing(const Drive& drive, char letter,
                                                         const std::vector<std::string>& components,
                                                         UniqueFd handle, const struct stat& info);

    EntryXattr& xattr_;
    std::deque<KeptListing> kept_;
    // The latest listing of every directory read, by drive, device and
    // inode: where a new read finds the names given before.
    std::map<std::tuple<char, uint64_t, uint64_t>, std::shared_ptr<const DirectoryListing>> latest_;
};

}  // namespace pc::dos
