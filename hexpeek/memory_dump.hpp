#pragma once
// The dump itself: 64 bytes from segment:offset, 16 to a line.
#include <cstdint>
#include <string>

// Two upper-case hexadecimal digits: 0 gives "00", 171 gives "AB".
std::string hex_pair(int16_t value);

// Prints the dump and ends the program. The offset wraps inside the
// segment: after FFFFh comes 0000h of the same segment.
[[noreturn]] void dump_memory(int16_t segment, int16_t offset);
