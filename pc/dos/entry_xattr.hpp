#pragma once
// Reading an extended attribute of a directory entry through the
// directory's handle, without a path lookup through /proc for each entry.
#include <sys/types.h>

#include <string>

#include "pc/dos/unique_fd.hpp"

namespace pc::dos {

// Linux 6.13 and later read an entry's attribute relative to a directory
// handle in one call (getxattrat). Earlier kernels, and sandboxes that
// refuse calls they do not know, answer it with ENOSYS or EPERM; the
// refusal is remembered, and from then on the process's working directory
// is moved into the directory and the entry read by its single name. The
// working directory is put back by `go_back`, which the file services call
// at the end of every service call.
class EntryXattr {
public:
    EntryXattr();

    // getxattr of `directory`'s entry `name` (its last component followed
    // only when `follow`): the value's size, or -1 with errno set.
    ssize_t read(int directory, const std::string& name, bool follow, const char* attribute, void* value,
                 size_t size);

    // The working directory as it was before the first read.
    void go_back();

private:
    UniqueFd home_;        // the working directory at power-on
    int inside_ = -1;      // the directory handle the process is in now; -1: at home
    bool call_refused_ = false;
};

}  // namespace pc::dos
