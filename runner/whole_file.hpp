#pragma once
// The build steps' way of writing what they make: beside its name first,
// then renamed over it, so that an interrupted build never leaves half a
// file for the next step.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace runner {

// False, with a line on standard error naming `tool`, when it cannot.
inline bool write_whole_file(const char* tool, const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << bytes;
        if (!file.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, partial.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace runner
