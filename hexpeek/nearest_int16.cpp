#include "hexpeek/nearest_int16.hpp"

#include <cmath>

#include "common/console.hpp"
#include "hexpeek/run_time_errors.hpp"

Int16Reading round_to_int16(double value) {
    // The default rounding mode is to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return {0, overflow_error};
    return {int16_t(rounded), no_error};
}

int16_t nearest_int16(double value) {
    const Int16Reading reading = round_to_int16(value);
    if (reading.error != no_error) raise_error(reading.error);
    return reading.value;
}
