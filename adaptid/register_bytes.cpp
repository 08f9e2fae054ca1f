/*
 * Splits signed words without sign errors: -256 (FF00h) widens to 65280, giving high byte 255 and
 * low byte 0.
 */
#include "adaptid/register_bytes.hpp"

int32_t to_unsigned(int16_t word) {
    if (word < 0) return int32_t(word) + 65536;
    return word;
}

int16_t low_byte(int16_t word) { return int16_t(to_unsigned(word) & 255); }

int16_t high_byte(int16_t word) { return int16_t(to_unsigned(word) / 256); }
