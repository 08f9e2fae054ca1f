#pragma once
// Bytes of the program's own read-only data, mapped where they are wanted
// instead of copied: the kernel brings in only the pages that are touched,
// from the page cache the program's file is already in.
#include <cstdint>
#include <span>

namespace pc {

// Whole pages of the program's read-only data (`bytes`, at a page
// boundary) and where they are wanted (`place`, a page boundary in memory
// of the program's own).
struct PagesToMap {
    uint8_t* place;
    std::span<const uint8_t> bytes;
};

// Maps each one's bytes privately and writable over its place; each page
// written is the run's own copy. False when the program's file cannot be
// mapped (no /proc, or bytes that do not lie in it): then each place holds
// its bytes or is as it was, and the caller copies them.
bool map_from_program_file(std::span<const PagesToMap> wanted);

}  // namespace pc
