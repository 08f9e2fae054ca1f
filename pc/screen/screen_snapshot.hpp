#pragma once
// The screen as a JSON file, for a description that asks for one.
#include <string>

#include "pc/result.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

// Writes size, cursor, lines and attributes of the screen to `path`: to a
// new file in its directory, renamed into place whole, so that a reader
// never sees half a snapshot. Only a regular file at `path` is replaced;
// a symbolic link there is never followed, a FIFO or device never opened.
// A failure says what went wrong ("cannot be written: <reason>").
using SnapshotWritten = Result<void, std::string>;
SnapshotWritten write_screen_snapshot(const TextScreen& screen, const std::string& path);

}  // namespace pc
