#pragma once
// The bytes of a register word, taken the way the program's signed words
// require: widen first, then split.
#include <cstdint>

// The word as an unsigned quantity: 65536 added when it is negative.
int32_t to_unsigned(int16_t word);

int16_t low_byte(int16_t word);
int16_t high_byte(int16_t word);
