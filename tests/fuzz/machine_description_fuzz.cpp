// Any bytes as a machine description: a clean one-line error, or a machine
// whose every value lies in the range the format allows and that, written
// out again in the format's own terms, reads back as the same machine;
// never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "pc/description/machine_description.hpp"
#include "pc/base/cp437.hpp"
#include "pc/dos/dos_names.hpp"

using nlohmann::json;

namespace {

// Aborts instead of using assert, which would vanish in a build with NDEBUG; libFuzzer takes the
// abort as a crash and keeps the input.
void check(bool holds) {
    if (!holds) std::abort();
}

// 2024 and 2000 are leap years, 1900 is not; year 0, which the format allows, counts as one.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 falls through to 31 days, so callers check the month first.
int days_in_month(int year, int month) {
    if (month == 2) return leap_year(year) ? 29 : 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// The ranges the format gives each value.
void check_in_range(const pc::MachineDescription& d) {
    if (d.screen) {
        const pc::ScreenDescription& s = *d.screen;
        check(s.columns == 80 || s.columns == 40);
        // 32 KiB of text memory, and a row count that fits a byte.
        check(s.rows >= 2 && s.rows <= (s.columns == 80 ? 204 : 255));
        check(s.cursor_row >= 1 && s.cursor_row <= s.rows);
        check(s.cursor_column >= 1 && s.cursor_column <= s.columns);
        check(s.lines.size() <= size_t(s.rows));
        for (const std::string& line : s.lines) check(line.size() <= size_t(s.columns));
    }
    if (d.clock && d.clock->kind == pc::ClockDescription::Kind::Date) {
        const pc::ClockDescription& c = *d.clock;
        check(c.year >= 0 && c.year <= 9999);
        check(c.month >= 1 && c.month <= 12);
        check(c.day >= 1 && c.day <= days_in_month(c.year, c.month));
    }
    for (const pc::MemoryPatch& patch : d.memory) {
        check(patch.address < 0x100000);
        check(patch.bytes.size() <= 0x100000);
        // Not a byte on the command tail, FF80h to FFFFh, as it is laid.
        for (size_t i = 0; i < patch.bytes.size(); ++i) {
            const uint32_t at = uint32_t((patch.address + i) % 0x100000);
            check(at < 0xFF80 || at > 0xFFFF);
        }
    }
    if (d.video && d.video->vbe && *d.video->vbe) check((*d.video->vbe)->signature.size() == 4);
    for (const auto& [letter, path] : d.drives) {
        check(letter >= 'A' && letter <= 'Z');
        check(!path.empty());
    }
    if (d.directory) {
        const std::string& text = *d.directory;
        check(text.size() >= 2 && text[1] == ':');
        const char letter = char(text[0] & ~0x20);
        check(letter >= 'A' && letter <= 'Z');
    }
    for (const auto& [name, code] : d.set_attributes_faults) {
        for (const char c : name) check(!(c >= 'a' && c <= 'z'));
        // A short name as DOS shows one, the only form a file matches by.
        const std::optional<pc::dos::ShortName> short_name = pc::dos::short_name_from_text(name);
        check(short_name && pc::dos::display_name(*short_name) == name && !pc::dos::is_device_name(name));
        check(code >= 1);
    }
}

// ---- the description written out again, key by key as the format has them --

std::string glyphs(const std::string& bytes) {
    // A JSON string has to be UTF-8, and dump() throws on raw bytes that are not, so each byte
    // becomes its glyph. The cast keeps bytes from 80h up from turning negative where char is
    // signed.
    std::string text;
    for (const char b : bytes) text += pc::cp437_glyph(uint8_t(b));
    return text;
}

std::string hex_pairs(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t b : bytes) {
        // Two digits, a blank and the closing NUL fill the four bytes exactly.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}

std::string kind_name(pc::StreamKind kind) { return kind == pc::StreamKind::Console ? "console" : "redirected"; }

// Keys appear only for what the description holds, so two machines can be compared by their JSON.
// A member added to the description must be written here too, or the round trip cannot notice its
// loss.
json written(const pc::MachineDescription& d) {
    json root = json::object();
    if (d.screen) {
        const pc::ScreenDescription& s = *d.screen;
        json screen = {{"columns", s.columns}, {"rows", s.rows}, {"cursor", {s.cursor_row, s.cursor_column}}};
        // Set before the loop so that a screen without lines still gets an empty array.
        screen["lines"] = json::array();
        for (const std::string& line : s.lines) screen["lines"].push_back(glyphs(line));
        if (s.snapshot) screen["snapshot"] = *s.snapshot;
        root["screen"] = screen;
    }
    if (d.console.output || d.console.input) {
        json console = json::object();
        if (d.console.output) console["output"] = kind_name(*d.console.output);
        if (d.console.input) console["input"] = kind_name(*d.console.input);
        root["console"] = console;
    }
    if (d.keyboard) root["keyboard"] = glyphs(*d.keyboard);
    if (d.clock) {
        const pc::ClockDescription& c = *d.clock;
        if (c.kind == pc::ClockDescription::Kind::Date) {
            char date[16];
            // The padding keeps year 7 as 0007; the ranges checked beforehand keep the text at ten
            // characters.
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", c.year, c.month, c.day);
            root["clock"] = {{"date", date}};
        } else if (c.kind == pc::ClockDescription::Kind::Registers) {
            root["clock"] = {{"cx", c.cx}, {"dx", c.dx}};
        } else {
            root["clock"] = {{"stopped", true}};
        }
    }
    if (!d.memory.empty()) {
        root["memory"] = json::array();
        // The order is kept, since patches may overlap.
        for (const pc::MemoryPatch& patch : d.memory) {
            char at[16];
            // Linear 12345h becomes 1234:0005. The pair may differ from the one first read, but it
            // names the same address; below 1 MiB the segment never needs a fifth digit.
            std::snprintf(at, sizeof at, "%04X:%04X", unsigned(patch.address >> 4), unsigned(patch.address & 0xF));
            root["memory"].push_back({{"at", at}, {"bytes", hex_pairs(patch.bytes)}});
        }
    }
    if (d.video) {
        json video = json::object();
        if (d.video->combination) {
            // Null stands for a key that was given without a value; it is replaced below if there
            // is one.
            video["combination"] = nullptr;
            if (*d.video->combination)
                video["combination"] = {{"active", (*d.video->combination)->active},
                                        {"inactive", (*d.video->combination)->inactive}};
        }
        if (d.video->vbe) {
            video["vbe"] = nullptr;
            if (*d.video->vbe) {
                const pc::VbeDescription& vbe = **d.video->vbe;
                video["vbe"] = {{"status", vbe.status}, {"signature", glyphs(vbe.signature)}, {"version", vbe.version}};
            }
        }
        if (d.video->rom) video["rom"] = *d.video->rom;
        root["video"] = video;
    }
    if (!d.drives.empty()) {
        json drives = json::object();
        for (const auto& [letter, path] : d.drives) drives[std::string(1, letter)] = path;
        root["drives"] = drives;
    }
    if (d.directory) root["directory"] = *d.directory;
    if (!d.set_attributes_faults.empty()) {
        json table = json::object();
        for (const auto& [name, code] : d.set_attributes_faults) table[name] = code;
        root["faults"] = {{"set_attributes", table}};
    }
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps NUL bytes inside the input.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const pc::DescriptionRead read = pc::parse_machine_description(text, "fuzz.json");
    if (!read.ok()) {
        const std::string& message = read.error().message;
        check(message.rfind("fuzz.json: ", 0) == 0 && message.find('\n') == std::string::npos);
        return 0;
    }
    const pc::MachineDescription* description = &read.value();
    check(description->source == "fuzz.json");
    // This comes before anything is written out, because written() relies on these ranges.
    check_in_range(*description);

    // A memory file may hold up to 1 MiB; written out as hex pairs that
    // costs more than it finds.
    size_t memory_bytes = 0;
    for (const pc::MemoryPatch& patch : description->memory) memory_bytes += patch.bytes.size();
    // Larger inputs have had their ranges checked by now and miss only the round trip.
    if (memory_bytes > 0x10000) return 0;

    // The comparison starts from this form, not from the input, which may spell the same machine
    // in other ways.
    const json first = written(*description);
    const pc::DescriptionRead again = pc::parse_machine_description(first.dump(), "fuzz.json");
    check(again.ok());
    check(written(again.value()) == first);
    return 0;
}
