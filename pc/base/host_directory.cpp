/*
 * Probes a path by opening it as a directory and closing it again, and puts a failure into words
 * for an error message.
 */
#include "pc/base/host_directory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

std::string host_directory_problem(const std::string& path) {
    // O_PATH asks for no read permission on the directory itself.
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return "";
    }
    if (errno == ENOTDIR) return "is not a directory";
    return std::string("cannot be opened: ") + std::strerror(errno);
}

}  // namespace pc
