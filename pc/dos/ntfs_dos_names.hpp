#pragma once
// NTFS keeps, beside a long name, the DOS (8.3) name that Windows gave the
// file (or that was set since); ntfs-3g shows it as the extended attribute
// system.ntfs_dos_name of the entry. Files made on Linux through ntfs-3g
// have none unless one is set; the kernel's ntfs3 shows none.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos/dos_names.hpp"

namespace pc::dos {

class EntryXattr;

// Whether a directory is on ntfs-3g (a FUSE file system; its NTFS words
// say it is NTFS), the driver that shows DOS names: asked once of its
// handle.
bool directory_shows_dos_names(int directory_handle);

// Per host name of the directory behind `handle` (whose device and inode
// are `directory`) that is no valid 8.3 name itself, the DOS name its
// volume keeps, if DOS can use it as it is. A driver that answers that it
// keeps no such names ends the asking: the rest have none.
std::vector<std::optional<ShortName>> ntfs_dos_names(int handle, std::pair<uint64_t, uint64_t> directory,
                                                     const std::vector<std::string>& host_names, EntryXattr& xattr);

}  // namespace pc::dos
