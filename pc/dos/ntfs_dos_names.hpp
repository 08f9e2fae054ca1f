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

// Per host name of the directory behind `handle` (whose device and inode
// are `directory`), the DOS name its volume keeps, if DOS can use it as
// it is. The first answer that is neither a name nor "none" (a driver
// that keeps no such names) ends the asking: the rest have none.
std::vector<std::optional<ShortName>> ntfs_dos_names(int handle, std::pair<uint64_t, uint64_t> directory,
                                                     const std::vector<std::string>& host_names, EntryXattr& xattr);

}  // namespace pc::dos
