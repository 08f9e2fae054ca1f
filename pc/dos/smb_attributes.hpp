#pragma once
// Where a host file's DOS attributes live on an SMB mount (the kernel's
// cifs client): on the server, in the attribute word it keeps for each
// file, as Windows clients see it. The client shows that word as
// user.cifs.dosattrib, 4 bytes in the machine's byte order, readable and
// writable though listxattr does not name it; a write sets the server's
// word, and the client reads it from the server again on the next read.
// A word of 0 asks the server to change nothing, so clearing every
// attribute writes "normal" (80h). The server decides what a user may
// change; what it refuses, or takes and does not keep, answers access
// denied. The mode, which the client makes up from its mount options and
// the word's read-only, is never set: a chmod would change the server's
// read-only a second time.
#include "pc/dos/attribute_store.hpp"

namespace pc::dos {

const AttributeStore& smb_attribute_store();

}  // namespace pc::dos
