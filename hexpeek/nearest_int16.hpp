#pragma once
// Rounding a number value to a signed 16-bit integer, halfway cases to
// the even neighbour.
#include <cstdint>

struct Int16Reading {
    int16_t value = 0;
    int16_t error = 0;  // overflow_error when the rounded value does not fit
};

Int16Reading round_to_int16(double value);

// round_to_int16, with its error raised through raise_error.
int16_t nearest_int16(double value);
