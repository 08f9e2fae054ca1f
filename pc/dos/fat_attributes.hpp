#pragma once
// Where a host file's DOS attributes live on a FAT file system (the
// kernel's vfat driver): in the attribute byte of its directory entry,
// the one DOS and Windows read, which the driver offers through
// FAT_IOCTL_GET_ATTRIBUTES and FAT_IOCTL_SET_ATTRIBUTES on an open file
// (vfat has no extended attributes). The driver maps read-only onto the
// mode itself (and chmod a-w onto read-only); it lets the file's owner,
// or a holder of CAP_FOWNER, set the byte, and with the sys_immutable
// mount option makes a system file immutable, so that setting or clearing
// system needs CAP_LINUX_IMMUTABLE. The byte is read through a handle
// opened for reading: a name is opened as a path first and checked to be
// the regular file or directory a look saw, then that handle reopened.
#include "pc/dos/attribute_store.hpp"

namespace pc::dos {

const AttributeStore& fat_attribute_store();

}  // namespace pc::dos
