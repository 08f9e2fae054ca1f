#pragma once
// Whether a path a machine description names as a drive's root is a
// directory the stand-in can hold, asked when the description is read so
// that a missing path or a file is refused before the program starts,
// not at its first search. The drive opens it again at start, and holds
// what it opened then.
#include <string>

namespace pc {

// Empty when `path` opens as a directory (as a drive opens it: for its
// handle alone); else what is wrong ("is not a directory", "cannot be
// opened: <reason>").
std::string host_directory_problem(const std::string& path);

}  // namespace pc
