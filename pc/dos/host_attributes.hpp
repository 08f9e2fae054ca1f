#pragma once
// The DOS attribute byte of a host file, kept where Wine and Samba look
// for it: read-only as "no write bit for anyone" in the mode, and all four
// of read-only, hidden, system and archive in user.DOSATTRIB.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_result.hpp"
#include "pc/dos/dosattrib_value.hpp"

namespace pc::dos {

namespace attribute {
constexpr uint8_t read_only = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t volume_label = 0x08;
constexpr uint8_t directory = 0x10;
constexpr uint8_t archive = 0x20;
// What a program may ask DOS to set.
constexpr uint8_t changeable = read_only | hidden | system | archive;
}  // namespace attribute

struct HostFile {
    std::string path;
    bool is_directory = false;
    bool dot_name = false;   // the host name begins with "."
    mode_t mode = 0;         // permission bits, setuid and the like included
    uint64_t size = 0;
    int64_t modified = 0;    // seconds since 1970

    enum class Stored { None, Parsed, Unreadable };
    Stored stored = Stored::None;        // what user.DOSATTRIB held
    std::vector<uint8_t> stored_value;
    DosattribValue parsed;

    uint8_t attribute_byte = 0;          // as DOS shows it
};

// The file's state now (following symbolic links); empty when it is gone
// or neither a regular file nor a directory.
std::optional<HostFile> examine_host_file(const std::string& path, std::string_view host_name);

// Gives the file the DOS attributes `wanted` (read-only, hidden, system,
// archive; the directory bit follows the file). Nothing is written when
// the file already has them. A change that fails is undone, so that the
// file stays as it was, and answers access denied.
DosResult change_host_attributes(const HostFile& file, uint8_t wanted);

// The creation mask that limits the write bits given back when read-only
// is cleared. Read once at start.
void set_creation_mask(mode_t mask);

}  // namespace pc::dos
