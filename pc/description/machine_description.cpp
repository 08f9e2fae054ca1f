/*
 * Turns JSON text that describes a PC into a MachineDescription, or into a message that starts
 * with the file's name. The text goes through read_bounded_json first, so the readers here walk a
 * finished tree whose depth, value count and string lengths are already bounded. read_root hands
 * the sections to their readers, which check values before storing them and leave the struct's
 * defaults where a key is absent. The first fault throws Invalid, which unwinds to
 * parse_machine_description, so no half-filled description gets out. Reading also touches the
 * host: memory files are loaded, and the video ROM and drive directories are checked.
 */
#include "pc/description/machine_description.hpp"

#include <cctype>
#include <initializer_list>
#include <optional>
#include <nlohmann/json.hpp>

#include "pc/base/host_directory.hpp"
#include "pc/base/regular_file.hpp"
#include "pc/description/bounded_json.hpp"
#include "pc/dos/dos_names.hpp"
#include "pc/hex.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/printable.hpp"
#include "pc/base/cp437.hpp"

namespace pc {

namespace {

using nlohmann::json;

// Thrown inside the reader only; turned into a DescriptionError at the edge.
struct Invalid {
    // The whole message but for the file's name, which the handler puts in front. The handler does
    // not escape it, so text from the description has to pass through printable before it gets
    // here.
    std::string what;
};

// Being noreturn lets callers use a value right after its check, and lets a function such as
// stream_kind_of end without a return.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Invalid{where + ": " + what};
}

// Also stands as the type check: once it returns, the caller may use contains and [] on the
// object. Indexing a const json with an absent key is undefined in nlohmann's library, so the
// readers test contains before each optional key.
void only_keys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) fail(where, "must be an object");
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) fail(where, "unknown key \"" + printable(key) + "\"");
    }
}

// A JSON integer or a string "0x..." of hexadecimal digits, leading
// zeros allowed.
long long number_of(const json& value, const std::string& where, long long lowest, long long highest) {
    long long n = 0;
    // Unsigned has to be tested first, because is_number_integer is true for unsigned values as
    // well.
    if (value.is_number_unsigned()) {
        // Compared as unsigned before the cast, since 2^63 and above would turn negative as a long
        // long. This needs a `highest` that is not negative, which holds for the callers here.
        if (value.get<unsigned long long>() > (unsigned long long)highest) fail(where, "out of range");
        n = (long long)value.get<unsigned long long>();
    } else if (value.is_number_integer()) {
        // Reached by numbers written with a minus sign; the range check at the end deals with
        // them.
        n = value.get<long long>();
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // At least one digit must follow the prefix, so "0x" alone is refused.
        if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
            fail(where, "must be an integer or a string \"0x...\"");
        // Every digit is checked beforehand because stoull stops quietly at the first character it
        // cannot use: "0x12G4" would pass as 0x12.
        for (size_t i = 2; i < text.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) fail(where, "bad hexadecimal digits");
        // Skips leading zeros but keeps one digit. "0x00FF" gives index 4 and leaves "FF"; in
        // "0x000" nothing but zeros is found, so npos is cut down to the last index, 4, and leaves
        // "0".
        const size_t first_digit = std::min(text.find_first_not_of('0', 2), text.size() - 1);
        // No key allows a value of more than 15 significant digits, and
        // that many always fit the conversion.
        if (text.size() - first_digit > 15) fail(where, "out of range");
        n = (long long)std::stoull(text.substr(first_digit), nullptr, 16);
    } else {
        // Fractions end up here too: 5.0 is a float to the JSON reader, not an integer.
        fail(where, "must be an integer or a string \"0x...\"");
    }
    if (n < lowest || n > highest) fail(where, "out of range");
    return n;
}

// The reference points into the JSON tree and is good only as long as that tree; callers that keep
// the text copy it.
const std::string& string_of(const json& value, const std::string& where) {
    if (!value.is_string()) fail(where, "must be a string");
    return value.get_ref<const std::string&>();
}

bool bool_of(const json& value, const std::string& where) {
    if (!value.is_boolean()) fail(where, "must be true or false");
    return value.get<bool>();
}

// Up to `limit` bytes of a regular file that the description names.
std::string file_content(const std::string& path, const std::string& where, size_t limit) {
    // The limit cuts and does not refuse: a longer file yields its first `limit` bytes.
    RegularFileRead read = read_regular_file(path, limit);
    if (!read.ok()) fail(where, "\"" + printable(path) + "\" " + read.error());
    return std::move(read.value());
}

// The order of the keys matters: columns bound the rows, and both bound the cursor and the lines.
// An absent one takes part with its default, so a cursor given alone is checked against 80 by 25.
ScreenDescription read_screen(const json& value) {
    only_keys(value, "screen", {"columns", "rows", "cursor", "lines", "snapshot"});
    ScreenDescription screen;
    if (value.contains("columns")) {
        // Two checks give two messages: 300 is out of range, while 132 passes the range and is
        // told that it must be 80 or 40.
        screen.columns = int(number_of(value["columns"], "screen.columns", 0, 255));
        if (screen.columns != 80 && screen.columns != 40) fail("screen.columns", "must be 80 or 40");
    }
    // A row takes two bytes per column and all rows must fit in 0x8000 bytes. With 80 columns that
    // is 32768 / 160 = 204 rows; with 40 it would be 409, so the cap of 255 applies.
    const int most_rows = std::min(255, int(0x8000 / (2 * screen.columns)));
    if (value.contains("rows"))
        screen.rows = int(number_of(value["rows"], "screen.rows", 2, most_rows));
    if (value.contains("cursor")) {
        const json& cursor = value["cursor"];
        if (!cursor.is_array() || cursor.size() != 2) fail("screen.cursor", "must be [row, column]");
        screen.cursor_row = int(number_of(cursor[0], "screen.cursor", 1, screen.rows));
        screen.cursor_column = int(number_of(cursor[1], "screen.cursor", 1, screen.columns));
    }
    if (value.contains("lines")) {
        const json& lines = value["lines"];
        if (!lines.is_array()) fail("screen.lines", "must be an array of strings");
        if (int(lines.size()) > screen.rows) fail("screen.lines", "more lines than rows");
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string where = "screen.lines[" + std::to_string(i) + "]";
            // Converted before it is measured, because a row's length counts code page 437 bytes:
            // "é" is two bytes in UTF-8 but fills one column.
            auto bytes = cp437_from_utf8(string_of(lines[i], where));
            if (!bytes) fail(where, "holds a character outside the PC's character set");
            if (int(bytes->size()) > screen.columns) fail(where, "longer than a row");
            // A short line is kept as it is, without padding to the row's width.
            screen.lines.push_back(*bytes);
        }
    }
    // Just the type is checked here; the path is not opened while the description is read.
    if (value.contains("snapshot")) screen.snapshot = string_of(value["snapshot"], "screen.snapshot");
    return screen;
}

// The match is exact, so "Console" with a capital is refused.
StreamKind stream_kind_of(const json& value, const std::string& where) {
    const std::string kind = string_of(value, where);
    if (kind == "console") return StreamKind::Console;
    if (kind == "redirected") return StreamKind::Redirected;
    fail(where, "must be \"console\" or \"redirected\"");
}

// Why a date of the right form is no day of the calendar; empty when it is one.
std::string calendar_problem(int year, int month, int day) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come first: the month indexes both tables below.
    if (month < 1 || month > 12) return "there is no month " + std::to_string(month);
    // The Gregorian rule: 2000 and 2024 are leap years, 1900 and 2023 are not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int most = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day >= 1 && day <= most) return "";
    if (day == 0) return "there is no day 0";
    // Left for a day past the month's end: 2023-02-29 gives "February 2023 has 28 days".
    return std::string(names[month - 1]) + " " + std::to_string(year) + " has " + std::to_string(most) + " days";
}

ClockDescription read_clock(const json& value) {
    only_keys(value, "clock", {"date", "cx", "dx", "stopped"});
    ClockDescription clock;
    const bool has_date = value.contains("date");
    const bool has_registers = value.contains("cx") || value.contains("dx");
    const bool has_stopped = value.contains("stopped");
    // "cx" and "dx" count as one choice, so either or both may be given and a missing one stays 0.
    // A date together with "cx" adds up to 2 and an empty object to 0; both are refused.
    if (int(has_date) + int(has_registers) + int(has_stopped) != 1)
        fail("clock", "needs exactly one of \"date\", \"cx\"/\"dx\" or \"stopped\"");
    if (has_date) {
        const std::string date = string_of(value["date"], "clock.date");
        // Exactly four, two and two digits: no blanks, signs or other forms.
        bool shaped = date.size() == 10 && date[4] == '-' && date[7] == '-';
        // The && stops at a false `shaped`, so a text of the wrong length is never indexed here.
        for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
            shaped = shaped && std::isdigit(static_cast<unsigned char>(date[i]));
        // stoi throws on text without digits, so it runs on a shaped date only; the zeros are
        // never used, as the next check fails first.
        const int year = shaped ? std::stoi(date.substr(0, 4)) : 0;
        const int month = shaped ? std::stoi(date.substr(5, 2)) : 0;
        const int day = shaped ? std::stoi(date.substr(8, 2)) : 0;
        if (!shaped) fail("clock.date", "must be a date \"YYYY-MM-DD\"");
        // The date needs no escaping in the message: by now it is known to hold just digits and
        // hyphens.
        if (const std::string problem = calendar_problem(year, month, day); !problem.empty())
            fail("clock.date", "\"" + date + "\" is no date: " + problem);
        clock.kind = ClockDescription::Kind::Date;
        clock.year = year;
        clock.month = month;
        clock.day = day;
    } else if (has_registers) {
        clock.kind = ClockDescription::Kind::Registers;
        if (value.contains("cx")) clock.cx = uint16_t(number_of(value["cx"], "clock.cx", 0, 0xFFFF));
        if (value.contains("dx")) clock.dx = uint16_t(number_of(value["dx"], "clock.dx", 0, 0xFFFF));
    } else {
        // "stopped": false is refused, not ignored: it names no other clock to use instead.
        if (!bool_of(value["stopped"], "clock.stopped")) fail("clock.stopped", "must be true when given");
        clock.kind = ClockDescription::Kind::Stopped;
    }
    return clock;
}

// "SSSS:OOOO", hexadecimal.
uint32_t address_of(const json& value, const std::string& where) {
    const std::string text = string_of(value, where);
    const auto colon = text.find(':');
    // One to four digits, so "0:400" is accepted and the value always fits 16 bits. stoul alone
    // would let signs and blanks through.
    auto hex = [&](const std::string& part) {
        if (part.empty() || part.size() > 4) fail(where, "must be \"SSSS:OOOO\" in hexadecimal");
        for (char c : part)
            if (!std::isxdigit(static_cast<unsigned char>(c))) fail(where, "must be \"SSSS:OOOO\" in hexadecimal");
        return uint16_t(std::stoul(part, nullptr, 16));
    };
    // Checked before the split, since npos + 1 is 0 and would take the whole text as the offset. A
    // second colon lands in the offset part and fails there as no hexadecimal digit.
    if (colon == std::string::npos) fail(where, "must be \"SSSS:OOOO\" in hexadecimal");
    return linear_address(hex(text.substr(0, colon)), hex(text.substr(colon + 1)));
}

std::vector<uint8_t> hex_pairs(const std::string& text, const std::string& where) {
    std::vector<uint8_t> bytes;
    // Capped, so a long text cannot reserve more than the machine's memory could take.
    bytes.reserve(std::min<size_t>(text.size() / 2, memory_size));
    size_t i = 0;
    while (i < text.size()) {
        // Skips spaces between pairs but not inside one: "B8 00F0" gives three bytes, while "B 8"
        // fails because the B has no digit right after it. Tabs and line breaks are refused.
        if (text[i] == ' ') { ++i; continue; }
        // The length test comes first, so a lone digit at the end is refused without reading past
        // the text.
        if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            fail(where, "must be hex pairs, blanks allowed between pairs");
        // Tested before the byte is added, so exactly 1 MiB is accepted and one byte more is not.
        if (bytes.size() == memory_size) fail(where, "more than 1 MiB");
        bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// Whether `patch` lays any byte over the command tail, wrapping at the
// 1 MiB end as it is laid.
bool over_command_tail(const MemoryPatch& patch) {
    // Both distances run forward around the 1 MiB circle: unsigned subtraction wraps, and the
    // mask, which needs memory_size to be a power of two, brings the result back into range. This
    // way a patch that runs past the end and on from address 0 needs no case of its own.
    const uint32_t tail = linear_address(layout::psp_segment, layout::command_tail_offset);
    const uint32_t from_patch_to_tail = (tail - patch.address) & (memory_size - 1);
    const uint32_t from_tail_to_patch = (patch.address - tail) & (memory_size - 1);
    // Needed because the second test below ignores the patch's length: an empty patch addressed
    // inside the tail would otherwise count as laying bytes there.
    if (patch.bytes.empty()) return false;
    // The first test catches a patch that starts at or before the tail and reaches it: from 2
    // bytes before, 3 bytes overlap (2 < 3) and 2 bytes do not. The second catches one that starts
    // inside the tail.
    return from_patch_to_tail < patch.bytes.size() || from_tail_to_patch < layout::command_tail_bytes;
}

// Patches keep the order of the array, and overlaps between them are not refused.
std::vector<MemoryPatch> read_memory(const json& value) {
    if (!value.is_array()) fail("memory", "must be an array");
    std::vector<MemoryPatch> patches;
    for (size_t i = 0; i < value.size(); ++i) {
        const std::string where = "memory[" + std::to_string(i) + "]";
        const json& entry = value[i];
        only_keys(entry, where, {"at", "bytes", "file"});
        if (!entry.contains("at")) fail(where, "needs \"at\"");
        // Equal means both or neither was given; one comparison refuses the two cases.
        if (entry.contains("bytes") == entry.contains("file")) fail(where, "needs one of \"bytes\" or \"file\"");
        MemoryPatch patch;
        patch.address = address_of(entry["at"], where + ".at");
        if (entry.contains("bytes")) {
            patch.bytes = hex_pairs(string_of(entry["bytes"], where + ".bytes"), where + ".bytes");
        } else {
            // Laid like bytes from "at" on, so a file that runs past the
            // 1 MiB end goes on at address 0.
            const std::string content =
                file_content(string_of(entry["file"], where + ".file"), where + ".file", memory_size);
            patch.bytes.assign(content.begin(), content.end());
        }
        // Runs after the bytes are in hand, because the overlap depends on how many there are, for
        // a file as much as for hex pairs.
        if (over_command_tail(patch))
            fail(where, "lays bytes over the command tail (" + hex(layout::psp_segment, 4) + ":" +
                            hex(layout::command_tail_offset, 4) + " to " + hex(layout::psp_segment, 4) + ":" +
                            hex(layout::command_tail_offset + layout::command_tail_bytes - 1, 4) +
                            "), which holds the program's arguments");
        patches.push_back(std::move(patch));
    }
    return patches;
}

VideoDescription read_video(const json& value) {
    only_keys(value, "video", {"combination", "vbe", "rom"});
    VideoDescription video;
    if (value.contains("combination")) {
        const json& c = value["combination"];
        if (c.is_null()) {
            // Assigns an empty inner optional, so the outer one holds a value: the service is
            // missing. Assigning nullopt would empty the outer one, which stands for the built-in
            // answer.
            video.combination = std::optional<CombinationDescription>{};
        } else {
            only_keys(c, "video.combination", {"active", "inactive"});
            // Starts from the struct's defaults, so giving "active" alone leaves "inactive" at
            // 0x00, and an empty object gives 0x08 and 0x00.
            CombinationDescription combination;
            if (c.contains("active"))
                combination.active = uint8_t(number_of(c["active"], "video.combination.active", 0, 255));
            if (c.contains("inactive"))
                combination.inactive = uint8_t(number_of(c["inactive"], "video.combination.inactive", 0, 255));
            video.combination = combination;
        }
    }
    if (value.contains("vbe")) {
        const json& v = value["vbe"];
        if (v.is_null()) {
            video.vbe = std::optional<VbeDescription>{};
        } else {
            only_keys(v, "video.vbe", {"status", "signature", "version"});
            VbeDescription vbe;
            if (v.contains("status")) vbe.status = uint16_t(number_of(v["status"], "video.vbe.status", 0, 0xFFFF));
            if (v.contains("signature")) {
                auto bytes = cp437_from_utf8(string_of(v["signature"], "video.vbe.signature"));
                // Four is counted in code page 437 bytes after conversion, not in UTF-8 bytes.
                if (!bytes || bytes->size() != 4) fail("video.vbe.signature", "must be 4 characters");
                vbe.signature = *bytes;
            }
            if (v.contains("version")) vbe.version = uint16_t(number_of(v["version"], "video.vbe.version", 0, 0xFFFF));
            video.vbe = vbe;
        }
    }
    if (value.contains("rom")) {
        const std::string path = string_of(value["rom"], "video.rom");
        file_content(path, "video.rom", 1);  // must be readable now, not half-way through a run
        video.rom = path;
    }
    return video;
}

std::map<char, std::string> read_drives(const json& value) {
    if (!value.is_object()) fail("drives", "must be an object");
    std::map<char, std::string> drives;
    for (const auto& [key, path] : value.items()) {
        // The size test guards key[0] against an empty key.
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
            fail("drives", "\"" + printable(key) + "\" is not a drive letter");
        // Folded to upper case before the duplicate check: "c" and "C" are different keys to the
        // JSON reader, which lets both through, yet they name one drive.
        const char letter = char(std::toupper(static_cast<unsigned char>(key[0])));
        if (drives.count(letter)) fail("drives", "drive " + std::string(1, letter) + " given twice");
        const std::string host = string_of(path, "drives." + printable(key));
        if (host.empty()) fail("drives." + printable(key), "must name a directory");
        // An empty string means the directory has no problem. The check happens now, so a bad path
        // is reported with its key before the machine is made.
        if (const std::string problem = host_directory_problem(host); !problem.empty())
            fail("drives." + printable(key), "\"" + printable(host) + "\" " + problem);
        drives[letter] = host;
    }
    return drives;
}

std::string read_directory(const json& value) {
    const std::string text = string_of(value, "directory");
    // Checks just the form: a letter, a colon and at most 67 bytes. "C:" alone passes, and whether
    // the drive is among "drives" is not looked at here.
    if (text.size() < 2 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' || text.size() > 67)
        fail("directory", "must be a drive and path such as \"C:\\\\SUB\"");
    return text;
}

std::map<std::string, uint16_t> read_faults(const json& value) {
    only_keys(value, "faults", {"set_attributes"});
    std::map<std::string, uint16_t> faults;
    if (value.contains("set_attributes")) {
        const json& table = value["set_attributes"];
        if (!table.is_object()) fail("faults.set_attributes", "must be an object");
        for (const auto& [name, code] : table.items()) {
            // The range starts at 1, so an error code of 0 is refused. This `value` hides the
            // parameter of the same name; `table` still refers into the parameter.
            const auto value = uint16_t(number_of(code, "faults.set_attributes." + printable(name), 1, 0xFFFF));
            // Kept as DOS shows the name, the only form a file is matched by.
            const std::optional<dos::ShortName> short_name = dos::short_name_from_text(name);
            if (!short_name || dos::is_device_name(name))
                fail("faults.set_attributes", "\"" + printable(name) + "\" is not a short name such as \"A.TXT\"");
            // The optional may be read here because the check above has thrown if it was empty.
            const std::string shown = dos::display_name(*short_name);
            // The JSON reader compares keys as written, so "a.txt" and "A.TXT" get past it; here
            // both have the same displayed name, and the second is refused.
            if (faults.count(shown)) fail("faults.set_attributes", "\"" + printable(shown) + "\" given twice");
            faults[shown] = value;
        }
    }
    return faults;
}

// Sections are read in a fixed order, whatever their order in the text, so with several faults the
// earliest section here decides the message. A new top-level key has to be added to the list below
// as well, or it is refused as unknown.
MachineDescription read_root(const json& root) {
    only_keys(root, "description",
              {"screen", "console", "keyboard", "clock", "memory", "video", "drives", "directory", "faults"});
    MachineDescription machine;
    if (root.contains("screen")) machine.screen = read_screen(root["screen"]);
    if (root.contains("console")) {
        only_keys(root["console"], "console", {"output", "input"});
        if (root["console"].contains("output"))
            machine.console.output = stream_kind_of(root["console"]["output"], "console.output");
        if (root["console"].contains("input"))
            machine.console.input = stream_kind_of(root["console"]["input"], "console.input");
    }
    if (root.contains("keyboard")) {
        // Converted first, so the limit below counts keys as code page 437 bytes.
        auto keys = cp437_from_utf8(string_of(root["keyboard"], "keyboard"));
        if (!keys) fail("keyboard", "holds a character outside the PC's character set");
        // So many that written as glyphs, three bytes each at most, they
        // stay within a string's bound.
        if (keys->size() > description_most_keys)
            fail("keyboard", "more than " + std::to_string(description_most_keys) + " keys");
        machine.keyboard = *keys;
    }
    if (root.contains("clock")) machine.clock = read_clock(root["clock"]);
    if (root.contains("memory")) machine.memory = read_memory(root["memory"]);
    if (root.contains("video")) machine.video = read_video(root["video"]);
    if (root.contains("drives")) machine.drives = read_drives(root["drives"]);
    if (root.contains("directory")) machine.directory = read_directory(root["directory"]);
    if (root.contains("faults")) machine.set_attributes_faults = read_faults(root["faults"]);
    return machine;
}

}  // namespace

DescriptionRead parse_machine_description(const std::string& json_text, const std::string& source) {
    // Escaped for messages only; the description keeps the path as given, in machine.source.
    const std::string file = printable(source);
    const auto refused = [](std::string message) { return DescriptionRead::failure({std::move(message)}); };
    // The JSON reader takes a NUL byte for the end of its input and would
    // never look at what follows; no JSON text holds one.
    if (const size_t nul = json_text.find('\0'); nul != std::string::npos) {
        // The position counts from 1, so a NUL at the very start is byte 1.
        return refused(file + ": not valid JSON: a NUL byte at byte " + std::to_string(nul + 1));
    }
    // A UTF-8 byte-order mark at the very start is skipped; any other byte
    // before or after the one JSON value is refused.
    BoundedJson read = read_bounded_json(json_text, {.depth = description_most_depth,
                                                     .values = description_most_values,
                                                     .string_bytes = description_most_string_bytes,
                                                     .long_strings_key = "bytes",
                                                     .root_name = "description"});
    // Syntax errors get their own branch because their text comes from the JSON library and needs
    // trimming and escaping. Refusals for a crossed bound or a repeated key already say where and
    // what, and go out as they are.
    if (!read.ok() && read.error().not_json) {
        // A syntax error, or a number too large for any type.
        std::string what = read.error().message;
        // nlohmann's messages start with "[json.exception.parse_error.101] ".
        if (auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
        // They end with the token read up to the fault, which may be a
        // string of megabytes: its last bytes show where the fault is.
        const std::string last_read = "; last read: '";
        const size_t quote = what.find(last_read);
        const size_t most_quoted = 40;
        // The size left after the opening quote, less the closing one, is the token's length. A
        // token of 1000 bytes becomes "..." and its last 40 bytes with the closing quote, hence
        // the 1 added to most_quoted.
        if (quote != std::string::npos && what.size() - quote - last_read.size() - 1 > most_quoted)
            what = what.substr(0, quote + last_read.size()) + "..." + what.substr(what.size() - 1 - most_quoted);
        // Escaping comes after the cut, so the cut counts raw bytes and cannot split an escape
        // that printable writes.
        return refused(file + ": not valid JSON: " + printable(what));
    }
    if (!read.ok()) return refused(file + ": " + read.error().message);
    // Refers into `read`, which has to outlive the readers' work on the tree.
    const json& root = read.value();
    try {
        MachineDescription machine = read_root(root);
        machine.source = source;
        return DescriptionRead::success(std::move(machine));
    } catch (const Invalid& invalid) {
        // Invalid does not derive from std::exception, so it needs this handler of its own.
        return refused(file + ": " + invalid.what);
    } catch (const std::exception& e) {
        // Turns exceptions from the libraries into an ordinary failure, so callers have one way to
        // learn of errors. Their text is escaped here, as it has not been before.
        return refused(file + ": " + printable(e.what()));
    }
}

DescriptionRead read_machine_description(const std::string& path) {
    // Unlike file_content, this refuses a file over the limit instead of cutting it: a cut text
    // would be reported as broken JSON, which hides the real reason.
    const RegularFileRead read = read_whole_regular_file(path, description_most_bytes);
    if (!read.ok()) return DescriptionRead::failure({printable(path) + ": " + read.error()});
    return parse_machine_description(read.value(), path);
}

}  // namespace pc
