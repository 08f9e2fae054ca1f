#pragma once
// A file's access ACL (system.posix_acl_access), as far as read-only needs
// it. Where the ACL has a mask, the mode's group bits are that mask: they
// bound what named users, the owning group and named groups may do, so a
// mode that loses its group write bit takes write from all of them.
#include <optional>

namespace pc::dos {

// Whether a named user, the owning group or a named group has write in
// the access ACL of the file behind `fd` (opened for reading); empty where
// the file has no ACL with a mask, or it cannot be read.
std::optional<bool> acl_group_class_writes(int fd);

}  // namespace pc::dos
