#include "pc/dos/entry_xattr.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "pc/dos/drive_handles.hpp"

// getxattrat arrived with Linux 6.13; the C library's headers may not
// know it yet. Its number is the same on every architecture that uses the
// common system call table.
#if !defined(SYS_getxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_getxattrat 464
#endif

namespace pc::dos {

namespace {

// The kernel's struct xattr_args.
struct XattrArguments {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

}  // namespace

EntryXattr::EntryXattr() : home_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
#ifndef SYS_getxattrat
    call_refused_ = true;
#endif
}

EntryXattr::~EntryXattr() { go_back(); }

ssize_t EntryXattr::read(int handle, std::pair<uint64_t, uint64_t> directory, const std::string& name, bool follow,
                         const char* attribute, void* value, size_t size) {
#ifdef SYS_getxattrat
    if (!call_refused_) {
        XattrArguments arguments{uint64_t(reinterpret_cast<uintptr_t>(value)), uint32_t(size), 0};
        const long got = syscall(SYS_getxattrat, handle, name.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW,
                                 attribute, &arguments, sizeof arguments);
        if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
        call_refused_ = true;
    }
#endif
    // Inside the directory the entry is its own name: one component, no
    // path through /proc. Without a way back (no handle of the working
    // directory) or into it, through /proc after all.
    if (home_ && (inside_ == directory || fchdir(handle) == 0)) {
        inside_ = directory;
        return follow ? getxattr(name.c_str(), attribute, value, size)
                      : lgetxattr(name.c_str(), attribute, value, size);
    }
    const std::string path = handle_path(handle, name);
    return follow ? getxattr(path.c_str(), attribute, value, size) : lgetxattr(path.c_str(), attribute, value, size);
}

void EntryXattr::go_back() {
    // A directory's handle refuses fchdir only when the process may no
    // longer search it; the next call tries again.
    if (inside_ != std::pair<uint64_t, uint64_t>{0, 0} && fchdir(home_.get()) == 0) inside_ = {0, 0};
}

}  // namespace pc::dos
