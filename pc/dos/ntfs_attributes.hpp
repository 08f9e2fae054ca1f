#pragma once
// Where a host file's DOS attributes live when its file system is NTFS.
// NTFS keeps read-only, hidden, system and archive itself, in the file's
// attribute word (with directory, compressed, sparse and the like), which
// Windows reads. ntfs-3g shows that word as system.ntfs_attrib_be
// (big-endian on every machine) and as system.ntfs_attrib; the kernel's
// ntfs3 driver (Linux 6.1) only as system.ntfs_attrib, in the machine's
// byte order. Where a file answers them, its DOS attributes are the
// word's four bits and nothing else: neither user.DOSATTRIB nor the mode
// (which either driver maps on its own) is read or written.
#include "pc/dos/attribute_store.hpp"

namespace pc::dos {

const AttributeStore& ntfs3g_attribute_store();
const AttributeStore& ntfs3_attribute_store();

}  // namespace pc::dos
