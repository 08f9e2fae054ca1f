#pragma once
// The 43-byte record in the caller's memory where find first and find
// next leave each file they find:
//   0  21 bytes  the search's own state (below)
//  21   1 byte   attribute byte
//  22   2 bytes  time of last write (hours << 11 | minutes << 5 | seconds / 2)
//  24   2 bytes  date of last write ((year - 1980) << 9 | month << 5 | day)
//  26   4 bytes  size (FFFFFFFFh from 4 GiB on)
//  30  13 bytes  NAME.EXT and a NUL
// The state: drive number (1 = A:), the 11-byte pattern, the search
// attributes, the search's number (4 bytes) and the index of the entry to
// look at next (4 bytes).
#include <cstdint>

#include "pc/dos/file_search.hpp"
#include "pc/memory.hpp"

namespace pc::dos {

constexpr uint16_t search_record_bytes = 43;

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

struct SearchPosition {
    uint32_t number = 0;
    uint32_t next_index = 0;
};

// A host time in DOS's packed forms, in local time, kept within
// 1980-01-01 to 2107-12-31 (below).
struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

// The stamps of host times; the last one is kept, since files made or
// copied together share their time and local time costs a look at the
// time zone's rules.
class DosStamps {
public:
    DosStamp of(int64_t seconds);

private:
    bool known_ = false;
    int64_t seconds_ = 0;
    DosStamp stamp_;
};

void write_search_result(Memory& memory, FarAddress area, char drive, const FileSearch& search,
                         uint32_t search_number, const SearchHit& hit, const DirectoryEntry& entry,
                         DosStamps& stamps);

// The search that the record at `area` belongs to, and where it goes on.
SearchPosition read_search_position(const Memory& memory, FarAddress area);

// The DOS packed forms of a host time, in local time, kept within
// 1980-01-01 to 2107-12-31.
uint16_t dos_time(int64_t seconds);
uint16_t dos_date(int64_t seconds);

}  // namespace pc::dos
