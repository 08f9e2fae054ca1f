#pragma once
// Reading a file that a machine description names (the description
// itself, a memory image, a ROM image): only a regular file is read. A
// directory, FIFO, device or socket is refused at once as what it is: the
// file is opened without waiting for a writer, and what it is is asked of
// the open file, not of the path again.
#include <cstddef>
#include <string>

namespace pc {

struct RegularFileRead {
    std::string bytes;    // up to the limit asked for
    std::string problem;  // empty when read; else "is a directory", "cannot be read: <reason>", ...
};

RegularFileRead read_regular_file(const std::string& path, size_t limit);

}  // namespace pc
