#pragma once
// The screen as a JSON file, for a description that asks for one.
#include <string>

#include "pc/base/unique_fd.hpp"
#include "pc/result.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

using SnapshotWritten = Result<void, std::string>;

// Where the snapshot goes: its directory is looked up once, when the run
// starts, and held, so that a relative name means the directory the user
// started in, wherever the run's own work takes the working directory.
class SnapshotPlace {
public:
    explicit SnapshotPlace(const std::string& path);

    // Writes size, cursor, lines and attributes of the screen: to a new
    // file in the directory, renamed into place whole, so that a reader
    // never sees half a snapshot. Only a regular file at the name is
    // replaced; a symbolic link there is never followed, a FIFO or device
    // never opened. A failure says what went wrong ("cannot be written:
    // <reason>").
    SnapshotWritten write(const TextScreen& screen) const;

private:
    UniqueFd directory_;
    int directory_error_ = 0;  // why the directory could not be held
    std::string name_;
};

}  // namespace pc
