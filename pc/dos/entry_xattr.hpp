#pragma once
// Reading an extended attribute of a directory entry through the
// directory's handle, without a path lookup through /proc for each entry.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>

#include "pc/base/unique_fd.hpp"

namespace pc::dos {

// Linux 6.13 and later read an entry's attribute relative to a directory
// handle in one call (getxattrat). Earlier kernels, and sandboxes that
// refuse calls they do not know, answer it with ENOSYS or EPERM; the
// refusal is remembered, and from then on the process's working directory
// is moved into the directory and the entry read by its single name. It
// stays there while a search goes through the directory; `go_back`, which
// the file services call when a search finds nothing more, and the end of
// the file services put it back.
class EntryXattr {
public:
    EntryXattr();
    ~EntryXattr();
    EntryXattr(const EntryXattr&) = delete;
    EntryXattr& operator=(const EntryXattr&) = delete;

    // getxattr of the entry `name` of the directory behind `handle`, whose
    // device and inode are `directory` (its last component followed only
    // when `follow`): the value's size, or -1 with errno set.
    ssize_t read(int handle, std::pair<uint64_t, uint64_t> directory, const std::string& name, bool follow,
                 const char* attribute, void* value, size_t size);

    // The working directory as it was before the first read.
    void go_back();

private:
    UniqueFd home_;  // the working directory at power-on
    // The device and inode of the directory the process is in now; (0, 0)
    // at home.
    std::pair<uint64_t, uint64_t> inside_{0, 0};
    bool call_refused_ = false;
};

}  // namespace pc::dos
