#include "pc/dos/ntfs_dos_names.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>
#include <string_view>

#include "pc/dos/entry_xattr.hpp"

namespace pc::dos {

bool directory_shows_dos_names(int directory_handle) {
    struct statfs about;
    return fstatfs(directory_handle, &about) == 0 && about.f_type == FUSE_SUPER_MAGIC;
}

std::vector<std::optional<ShortName>> ntfs_dos_names(int handle, std::pair<uint64_t, uint64_t> directory,
                                                     const std::vector<std::string>& host_names, EntryXattr& xattr) {
    std::vector<std::optional<ShortName>> names(host_names.size());
    // 8.3 characters, each at most a few bytes of UTF-8; a longer value is
    // no DOS name.
    char value[64];
    for (size_t i = 0; i < host_names.size(); ++i) {
        // Windows gives a name that is a valid 8.3 name already no other;
        // not asking costs such a directory nothing.
        if (is_plain_short_name(host_names[i])) continue;
        const ssize_t got = xattr.read(handle, directory, host_names[i], false, "system.ntfs_dos_name", value,
                                       sizeof value);
        if (got >= 0) names[i] = short_name_on_disk(std::string_view(value, size_t(got)));
        else if (errno == ENOTSUP || errno == EOPNOTSUPP) break;
    }
    return names;
}

}  // namespace pc::dos
