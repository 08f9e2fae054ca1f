#include "hexpeek/nearest_int16.hpp"

#include <cstdint>

#include "common/console.hpp"
#include "hexpeek/run_time_errors.hpp"

namespace {

// The whole number nearest to `value`, a halfway case to the even one (as
// the processor's default rounding gives). Worked out here rather than by
// the maths library, which would be one more shared library loaded at
// every start for this one call. Only for values that, rounded, can fit
// 16 bits, so the truncation below is exact.
int32_t nearest_whole_number(double value) {
    const auto whole = int32_t(value);  // towards zero
    const double rest = value - whole;  // exact: |value| < 2^16
    if (rest > 0.5 || (rest == 0.5 && (whole & 1))) return whole + 1;
    if (rest < -0.5 || (rest == -0.5 && (whole & 1))) return whole - 1;
    return whole;
}

}  // namespace

Int16Reading round_to_int16(double value) {
    // -32768.5 rounds to the even -32768, 32767.5 to the even 32768; NaN
    // fails both tests.
    if (!(value >= -32768.5 && value < 32767.5)) return {0, overflow_error};
    return {int16_t(nearest_whole_number(value)), no_error};
}

int16_t nearest_int16(double value) {
    const Int16Reading reading = round_to_int16(value);
    if (reading.error != no_error) raise_error(reading.error);
    return reading.value;
}
