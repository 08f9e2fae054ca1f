#pragma once
// pc/base: the floor under every other part of the stand-in (the
// description reader, the firmware, DOS, the screen); it includes nothing
// else of pc/.
//
// Reading a file that a machine description names (the description
// itself, a memory image, a ROM image): only a regular file is read. A
// directory, FIFO, device or socket is refused at once as what it is,
// never opened: what the path names is looked at through a handle that
// opens nothing, and a regular file is then opened through that handle,
// not through the path again.
#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>

#include "pc/result.hpp"

namespace pc {

// The bytes read, up to the limit asked for; else what is wrong with the
// file ("is a directory", "cannot be read: <reason>", ...).
using RegularFileRead = Result<std::string, std::string>;

// What a file that is no regular file is, by its mode: "a directory",
// "a FIFO", "a symbolic link", ..., or "not a regular file".
const char* kind_of_file(mode_t mode);

RegularFileRead read_regular_file(const std::string& path, size_t limit);

// The whole file, which may be at most `most` bytes: a longer one is
// refused ("is larger than 4 MiB") by the length it has when opened,
// before a byte of it is read, and also when it turns out longer while
// read (a file that grows, or one whose length says 0, as /proc's do).
RegularFileRead read_whole_regular_file(const std::string& path, size_t most);

// Reads the first `into.size()` bytes of the file (FileEnd::Start), or its
// last ones (FileEnd::End), straight into `into`, which a ROM image is laid
// in: no buffer between the file and the machine's memory. `size` is how
// many were read, at the start of `into` or ending at its end; a failure
// when the file cannot be read, and also when it shrank while it was
// read, so that no short image ends up in the wrong place.
enum class FileEnd { Start, End };
using RegularFileLaid = Result<size_t, std::string>;
RegularFileLaid read_regular_file_into(const std::string& path, std::span<char> into, FileEnd end);

}  // namespace pc
