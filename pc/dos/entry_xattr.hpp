#pragma once
// Reading an extended attribute of a directory entry through the
// directory's handle, without a path lookup through /proc for each entry.
#include <sys/types.h>

#include <string>

namespace pc::dos {

// getxattr of `directory`'s entry `name` (its last component followed
// only when `follow`): the value's size, or -1 with errno set. Kernels
// before 6.13 have no call for this; there the entry is reached as
// "/proc/self/fd/N/name".
ssize_t entry_xattr(int directory, const std::string& name, bool follow, const char* attribute, void* value,
                    size_t size);

}  // namespace pc::dos
