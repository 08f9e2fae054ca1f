#pragma once
// One host directory as DOS sees it: its regular files and directories
// (".", "..", devices, sockets, broken links and links that lead outside
// the drive left out), host names in byte order, each with its short name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pc/dos/dos_names.hpp"

namespace pc::dos {

struct DirectoryEntry {
    std::string host_name;
    ShortName short_name;
    bool is_directory = false;
};

struct DirectoryListing {
    std::string host_path;  // the directory, without a trailing slash (except "/")
    std::vector<DirectoryEntry> entries;
    std::unordered_map<std::string, uint32_t> by_short_name;    // 11-byte name -> entry
    std::unordered_map<std::string, uint32_t> by_folded_name;   // upper-cased host name -> first entry
    // 11-byte names that entries gone since an earlier read had in this run.
    std::unordered_set<std::string> retired_names;
    // What the directory looked like when it was read.
    uint64_t device = 0, inode = 0;
    int64_t modified_ns = 0, changed_ns = 0;
};

// The listing of `host_path`; `drive_root` is the real path of the drive's
// root ("/" when nothing confines it). A listing read earlier is reused
// while the directory has not changed, unless `fresh` asks for a new read.
// A new read keeps the short names that entries had in earlier reads of
// the same directory during this run. Empty when the directory cannot be
// read.
std::shared_ptr<const DirectoryListing> list_directory(const std::string& host_path,
                                                       const std::string& drive_root, bool fresh = false);

// The entry that a DOS name (no wildcards) names: its short name first,
// then the host name as it is, then, for a name that is no valid 8.3 name,
// the host name without regard to case. A valid 8.3 name names only the
// entry that has it as its short name; a device name names no entry.
std::optional<uint32_t> find_entry(const DirectoryListing& listing, std::string_view dos_name);

// "dir/name", minding the root.
std::string host_child_path(const std::string& directory, const std::string& name);

// Forgets every listing read so far.
void forget_listings();

}  // namespace pc::dos
