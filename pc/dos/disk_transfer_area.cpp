/*
 * Packs one search hit into the fixed record a DOS program reads, and later takes the search's
 * number and next index back out of it. The writer fills a local buffer through the put helpers,
 * asks the caller's stamp cache for the packed time and date, and copies the buffer to guest
 * memory. The reader uses the same field offsets, so the position in a search travels in the
 * program's own memory between calls. Both sides must agree on these offsets and on low byte
 * first.
 */
#include "pc/dos/disk_transfer_area.hpp"

#include <array>
#include <ctime>

#include "pc/memory.hpp"

namespace pc::dos {

namespace {

constexpr uint16_t state_drive = 0;
constexpr uint16_t state_pattern = 1;
constexpr uint16_t state_attributes = 12;
constexpr uint16_t state_number = 13;
constexpr uint16_t state_next = 17;
constexpr uint16_t field_attribute = 21;
constexpr uint16_t field_time = 22;
constexpr uint16_t field_date = 24;
constexpr uint16_t field_size = 26;
constexpr uint16_t field_name = 30;
constexpr uint16_t name_width = 13;

// Must equal search_record_bytes in the header, which is a separate constant.
constexpr uint16_t record_size = field_name + name_width;  // 43 bytes

// The record is made here, then written into the area at once.
using Record = std::array<uint8_t, record_size>;

void put16(Record& record, uint16_t at, uint16_t v) {
    record[at] = uint8_t(v);
    record[at + 1] = uint8_t(v >> 8);
}

void put32(Record& record, uint16_t at, uint32_t v) {
    put16(record, at, uint16_t(v));
    put16(record, uint16_t(at + 2), uint16_t(v >> 16));
}

// In one copy where it does not reach the end of its segment; else byte by
// byte, its offsets wrapping inside the segment as the program's do.
void write_record(Memory& memory, FarAddress area, const Record& record) {
    if (uint32_t(area.offset) + record_size <= 0x10000) {
        memory.write_bytes(linear_address(area.segment, area.offset), record);
        return;
    }
    for (uint16_t i = 0; i < record_size; ++i) memory.write_byte(area.segment, uint16_t(area.offset + i), record[i]);
}

uint32_t get32(const Memory& memory, FarAddress a, uint16_t at) {
    std::array<uint8_t, 4> bytes;
    // The sum wraps at 64 KiB: an area at FFF0h with field 13 starts at FFFDh, so its fourth byte
    // is read from offset 0 of the same segment.
    const uint16_t first = uint16_t(a.offset + at);
    // In one copy where the four bytes stay inside the segment.
    if (uint32_t(first) + bytes.size() <= 0x10000) memory.read_bytes(linear_address(a.segment, first), bytes);
    else
        for (uint16_t i = 0; i < 4; ++i) bytes[i] = memory.read_byte(a.segment, uint16_t(first + i));
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The clamps keep the year within the seven bits the packed date has for it: 1980 gives 0 and 2107
// gives 127. A failed conversion also gives the earliest date.
LocalTime local_time(int64_t seconds) {
    const time_t t = time_t(seconds);
    tm parts{};
    if (!localtime_r(&t, &parts)) return {1980, 1, 1, 0, 0, 0};
    LocalTime local{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
    if (local.year < 1980) return {1980, 1, 1, 0, 0, 0};
    if (local.year > 2107) return {2107, 12, 31, 23, 59, 58};
    return local;
}

// Seconds are halved to fit five bits, so odd ones round down: 13:45:31 packs as 6DAFh, the same
// as 13:45:30.
uint16_t packed_time(const LocalTime& t) { return uint16_t(t.hour << 11 | t.minute << 5 | t.second / 2); }
uint16_t packed_date(const LocalTime& t) { return uint16_t((t.year - 1980) << 9 | t.month << 5 | t.day); }

}  // namespace

uint16_t dos_time(int64_t seconds) { return packed_time(local_time(seconds)); }

uint16_t dos_date(int64_t seconds) { return packed_date(local_time(seconds)); }

DosStamp DosStamps::of(int64_t seconds) {
    // Zero is a valid host time, so known_ is what keeps a first call for it from returning the
    // unfilled stamp.
    if (!known_ || seconds != seconds_) {
        const LocalTime t = local_time(seconds);
        stamp_ = {packed_time(t), packed_date(t)};
        seconds_ = seconds;
        known_ = true;
    }
    return stamp_;
}

void write_search_result(Memory& memory, FarAddress area, char drive, const FileSearch& search,
                         uint32_t search_number, const SearchHit& hit, const DirectoryEntry& entry,
                         DosStamps& stamps) {
    // Zeroed first: a display name has at most 12 characters, so the 13-byte name field always
    // ends in a NUL.
    Record record{};
    record[state_drive] = uint8_t(drive - 'A' + 1);
    for (uint16_t i = 0; i < 11; ++i) record[state_pattern + i] = uint8_t(search.pattern[i]);
    record[state_attributes] = search.attributes;
    put32(record, state_number, search_number);
    // Stores the entry after this hit, so a hit at index 4 leaves 5 and is not found again.
    put32(record, state_next, hit.index + 1);
    record[field_attribute] = hit.file.attribute_byte;
    const DosStamp stamp = stamps.of(hit.file.modified);
    put16(record, field_time, stamp.time);
    put16(record, field_date, stamp.date);
    put32(record, field_size, hit.file.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(hit.file.size));
    std::array<char, 12> name;
    const size_t length = display_name_into(entry.short_name, name);
    for (size_t i = 0; i < length; ++i) record[field_name + i] = uint8_t(name[i]);
    write_record(memory, area, record);
}

SearchPosition read_search_position(const Memory& memory, FarAddress area) {
    return {get32(memory, area, state_number), get32(memory, area, state_next)};
}

}  // namespace pc::dos
