#pragma once
// What files are on disk, to compare before and after a run: mode bits,
// the raw bytes of user.DOSATTRIB, the inode's change time (any write to
// the inode moves it), for one file or every entry of a directory.
#include <dirent.h>
#include <sys/stat.h>

#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "support/dos_files.hpp"

namespace q7test {

struct FileState {
    mode_t mode = 0;
    std::optional<std::string> dosattrib;
    long long changed = 0;
    bool operator==(const FileState&) const = default;
};

inline void PrintTo(const FileState& state, std::ostream* out) {
    *out << "mode " << std::oct << state.mode << std::dec << ", DOSATTRIB ";
    if (!state.dosattrib) {
        *out << "none";
    } else {
        for (const unsigned char c : *state.dosattrib) *out << std::hex << std::setw(2) << std::setfill('0') << int(c);
        *out << std::dec;
    }
    *out << ", changed " << state.changed;
}

inline FileState state_of(const std::string& path) {
    return {file_mode(path), dosattrib_of(path), change_time_of(path)};
}

// Every entry of `directory` (not below it), by host name.
inline std::map<std::string, FileState> directory_states(const std::string& directory) {
    std::map<std::string, FileState> states;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") states[name] = state_of(directory + "/" + name);
        }
        closedir(d);
    }
    return states;
}

}  // namespace q7test
