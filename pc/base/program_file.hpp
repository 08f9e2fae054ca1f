#pragma once
// Pages of the program's own file, moved where they are wanted instead of
// copied: the kernel brings in only the pages that are touched, from the
// page cache the program's file is already in.
#include <cstdint>
#include <span>

namespace pc {

// Whole pages of the program's writable data, which nothing writes in
// place (`bytes`, at a page boundary), and where they are wanted
// (`place`, a page boundary in memory of the program's own).
struct PagesToMap {
    uint8_t* place;
    std::span<const uint8_t> bytes;
};

// Moves each one's mapping of the program's file over its place, private
// and writable (each page written is the run's own copy); the pages left
// behind read as before, from the file. False when the kernel cannot move
// them: then each place holds its bytes or is as it was, and the caller
// copies them.
bool map_from_program_file(std::span<const PagesToMap> wanted);

}  // namespace pc
