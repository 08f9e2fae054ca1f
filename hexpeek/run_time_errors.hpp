#pragma once
// The run-time error numbers that the address argument can raise.
#include <cstdint>

constexpr int16_t no_error = 0;
constexpr int16_t overflow_error = 6;        // "Overflow"
constexpr int16_t type_mismatch_error = 13;  // "Type mismatch"
