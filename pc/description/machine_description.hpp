#pragma once
// A machine description: another PC for the stand-in to be, read from the
// JSON file that Q7_MACHINE names. Every key is optional; what is absent
// is the built-in PC. The format is documented in docs/machine-description.md.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/result.hpp"

namespace pc {

struct ScreenDescription {
    int columns = 80;              // 80 or 40
    int rows = 25;
    int cursor_row = 1;            // 1-based
    int cursor_column = 1;
    std::vector<std::string> lines;  // code page 437 bytes, one per row from the top
    std::optional<std::string> snapshot;  // where the screen goes as JSON at the end
};

enum class StreamKind { Console, Redirected };

struct ConsoleDescription {
    std::optional<StreamKind> output;
    std::optional<StreamKind> input;
};

struct ClockDescription {
    enum class Kind { Date, Registers, Stopped } kind = Kind::Date;
    int year = 0, month = 0, day = 0;   // Kind::Date
    uint16_t cx = 0, dx = 0;            // Kind::Registers
};

struct MemoryPatch {
    uint32_t address = 0;          // linear, from the "SSSS:OOOO" of the entry
    std::vector<uint8_t> bytes;    // from "bytes" or the file's content, cut at 1 MiB; laid wrapping at the 1 MiB end
};

struct CombinationDescription {
    uint8_t active = 0x08;
    uint8_t inactive = 0x00;
};

struct VbeDescription {
    uint16_t status = 0x004F;
    std::string signature = "VESA";  // 4 bytes
    uint16_t version = 0x0300;
};

struct VideoDescription {
    // Absent: the built-in answer. Present and empty: firmware without the
    // service (the JSON value null).
    std::optional<std::optional<CombinationDescription>> combination;
    std::optional<std::optional<VbeDescription>> vbe;
    std::optional<std::string> rom;  // path of a video ROM image to run
};

struct MachineDescription {
    std::string source;  // the file's path, for messages
    std::optional<ScreenDescription> screen;
    ConsoleDescription console;
    std::optional<std::string> keyboard;
    std::optional<ClockDescription> clock;
    std::vector<MemoryPatch> memory;
    std::optional<VideoDescription> video;
    std::map<char, std::string> drives;        // 'C' -> host directory
    std::optional<std::string> directory;      // "C:\\SUB": current drive and directory
    std::map<std::string, uint16_t> set_attributes_faults;  // upper-case NAME.EXT -> DOS error code
};

// Bounds far above what any real description needs, so that a hostile
// one is refused before it costs much: a file over `description_most_bytes`
// is refused before it is read, and the JSON reader stops at the first
// bound crossed.
constexpr size_t description_most_bytes = size_t(4) << 20;  // 1 MiB of memory as hex pairs takes 3
constexpr size_t description_most_depth = 10;               // real ones nest 3 deep
constexpr size_t description_most_values = 65536;
// Each string and key; a memory entry's "bytes" only the file's size bounds.
constexpr size_t description_most_string_bytes = 4096;      // a path as long as Linux takes one
constexpr size_t description_most_keys = 1024;              // the keyboard's

struct DescriptionError {
    std::string message;  // one line: "FILE: what is wrong", outside bytes shown escaped
};

// Reads and checks a description; only a regular file is read. A failure
// says why.
using DescriptionRead = Result<MachineDescription, DescriptionError>;
DescriptionRead read_machine_description(const std::string& path);
// The same from JSON text already in hand; `source` names it in messages.
DescriptionRead parse_machine_description(const std::string& json_text, const std::string& source);

}  // namespace pc
