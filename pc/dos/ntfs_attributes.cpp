#include "pc/dos/ntfs_attributes.hpp"

#include "pc/dos/windows_word_store.hpp"

namespace pc::dos {

// ntfs-3g's system.ntfs_attrib has the byte order of the machine that
// mounted the drive: its big-endian twin reads the same everywhere.
const AttributeStore& ntfs3g_attribute_store() {
    static const WindowsWordStore store("system.ntfs_attrib_be", WindowsWordStore::ByteOrder::Big);
    return store;
}

const AttributeStore& ntfs3_attribute_store() {
    static const WindowsWordStore store("system.ntfs_attrib", WindowsWordStore::ByteOrder::Machine);
    return store;
}

}  // namespace pc::dos
