#pragma once
// A null device (major 1, minor 3) of the test's own, for the cases that
// need a character device where a file is expected: a safeguard that
// failed would read, write or replace a node in the test's directory,
// never the machine's /dev/null.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

namespace q7test {

// False where device nodes cannot be made (a normal user: mknod needs
// CAP_MKNOD).
inline bool make_null_device(const std::string& path) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

}  // namespace q7test
