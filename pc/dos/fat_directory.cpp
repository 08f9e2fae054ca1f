#include "pc/dos/fat_directory.hpp"

#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace pc::dos {

namespace {

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

std::optional<std::vector<FatDirectoryEntry>> read_fat_directory(int directory_handle) {
    if (lseek(directory_handle, 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<FatDirectoryEntry> entries;
    // The short name, then the long one (empty where the entry has none).
    struct __fat_dirent both[2];
    for (bool first = true;; first = false) {
        std::memset(both, 0, sizeof both);
        const int got = ioctl(directory_handle, VFAT_IOCTL_READDIR_BOTH, both);
        if (got < 0 && first) return std::nullopt;
        // The end of the directory: nothing read, or an entry of no length.
        if (got <= 0 || both[0].d_reclen == 0) break;
        both[0].d_name[sizeof both[0].d_name - 1] = 0;
        both[1].d_name[sizeof both[1].d_name - 1] = 0;
        if (is_dot_or_dot_dot(both[0].d_name)) continue;
        // A long name of more than 255 bytes comes out cut; Linux cannot
        // reach such a file by any name, and the cut one names none.
        const char* long_name = both[1].d_reclen != 0 ? both[1].d_name : both[0].d_name;
        // A damaged or made-up volume can hold a name with a slash, which
        // would be a path here, not a name.
        if (is_dot_or_dot_dot(long_name) || std::strchr(long_name, '/')) continue;
        entries.push_back({long_name, both[0].d_name});
    }
    return entries;
}

}  // namespace pc::dos
