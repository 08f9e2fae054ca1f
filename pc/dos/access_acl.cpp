/*
 * Reads a file's raw access ACL through its descriptor and scans the entries once, noting whether
 * a mask is present and whether a group-class entry grants write. A failed read, a short value or
 * another version ends in an empty result, as does an ACL without a mask.
 */
#include "pc/dos/access_acl.hpp"

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pc::dos {

namespace {

constexpr const char* access_acl_name = "system.posix_acl_access";
// A few dozen entries fit; a larger ACL is read at its size.
constexpr size_t acl_room = sizeof(posix_acl_xattr_header) + 64 * sizeof(posix_acl_xattr_entry);

bool read_acl(int fd, std::vector<unsigned char>& value) {
    value.resize(acl_room);
    ssize_t got = fgetxattr(fd, access_acl_name, value.data(), value.size());
    // ERANGE means the value outgrew the first buffer, so its size is asked for and it is read
    // again; if it grows in between, the second read fails too.
    if (got < 0 && errno == ERANGE) {
        const ssize_t needed = fgetxattr(fd, access_acl_name, nullptr, 0);
        if (needed <= 0) return false;
        value.resize(size_t(needed));
        got = fgetxattr(fd, access_acl_name, value.data(), value.size());
    }
    if (got < 0) return false;
    value.resize(size_t(got));
    return true;
}

}  // namespace

std::optional<bool> acl_group_class_writes(int fd) {
    std::vector<unsigned char> value;
    if (!read_acl(fd, value) || value.size() < sizeof(posix_acl_xattr_header)) return std::nullopt;
    posix_acl_xattr_header header;
    std::memcpy(&header, value.data(), sizeof header);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return std::nullopt;
    bool has_mask = false, writes = false;
    // With a 4-byte header and 8-byte entries, a 28-byte value gives entries at 4, 12 and 20; a
    // partial entry at the end is ignored.
    for (size_t at = sizeof header; at + sizeof(posix_acl_xattr_entry) <= value.size();
         at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry entry;
        std::memcpy(&entry, value.data() + at, sizeof entry);
        const unsigned tag = le16toh(entry.e_tag);
        if (tag == ACL_MASK) has_mask = true;
        // The entry's own permission counts, not limited by the mask: a named user with rw under a
        // mask of r still gives true.
        if ((tag == ACL_USER || tag == ACL_GROUP_OBJ || tag == ACL_GROUP) && (le16toh(entry.e_perm) & ACL_WRITE))
            writes = true;
    }
    if (!has_mask) return std::nullopt;
    return writes;
}

}  // namespace pc::dos
