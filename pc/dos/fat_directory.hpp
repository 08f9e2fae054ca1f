#pragma once
// A directory on FAT (the kernel's vfat or msdos driver) keeps a short
// name for every entry beside its long one, the one DOS and Windows use.
// The driver gives both, entry by entry, through VFAT_IOCTL_READDIR_BOTH;
// a plain read of the directory gives only the long names.
#include <optional>
#include <string>
#include <vector>

namespace pc::dos {

struct FatDirectoryEntry {
    std::string host_name;   // the name Linux shows (the long one where there is one)
    std::string short_name;  // the entry's 8.3 name on disk, as the driver writes it out
};

// The entries of the FAT directory behind `directory_handle`, "." and ".."
// left out, read from its start in one pass through the handle (which it
// moves to the end). Empty when the driver refuses the first read; a read
// refused later ends the entries there, as a plain read of a directory
// ends at its first error.
std::optional<std::vector<FatDirectoryEntry>> read_fat_directory(int directory_handle);

}  // namespace pc::dos
