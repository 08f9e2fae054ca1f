#pragma once
// The interrupt vector table at 0000:0000: 256 far pointers, offset word
// first. Every reader and writer of a vector goes through here: DOS's
// get and set functions, the dispatch of an interrupt, the video ROM's
// power-on checks and the emulated processor's INT.
#include <cstdint>

#include "pc/firmware/entry_points.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

// Where vector `number` lies in the table's segment: its offset word,
// then its segment word.
constexpr uint16_t vector_offset(uint8_t number) { return uint16_t(number * 4); }

FarPointer read_vector(Memory& memory, uint8_t number);
void write_vector(Memory& memory, uint8_t number, FarPointer target);

}  // namespace pc::firmware
