// Any bytes as HEXPEEK's command text: the usage screen, a segment and an
// offset, or run-time error 6 or 13; never a crash, never a value that is
// not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hexpeek/address_argument.hpp"
#include "hexpeek/nearest_int16.hpp"
#include "hexpeek/number_value.hpp"
#include "hexpeek/run_time_errors.hpp"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

bool same(const NumberReading& a, const NumberReading& b) {
    return a.error == b.error && (a.error != no_error || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

std::string capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool all_of(const std::string& text, size_t from, const char* allowed) {
    if (from >= text.size()) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!std::strchr(allowed, text[i]) || text[i] == '\0') return false;
    return true;
}

NumberReading checked_reading(const std::string& text) {
    const NumberReading reading = read_number(text);
    check(reading.error == no_error || reading.error == overflow_error || reading.error == type_mismatch_error);
    // Small letters read as capitals; whatever follows a number is ignored.
    check(same(reading, read_number(capitals(text))));
    if (text.find(':') == std::string::npos) check(same(reading, read_number(text + ":&H-1%")));
    if (reading.error != no_error) return reading;
    check(std::isfinite(reading.value));

    // Plain forms against an independent reading.
    if (text.size() <= 18 && all_of(text, 0, "0123456789"))
        check(reading.value == double(std::strtoll(text.c_str(), nullptr, 10)));
    if (text.size() >= 3 && text.size() <= 10 && text[0] == '&' && text[1] == 'H' &&
        all_of(text, 2, "0123456789ABCDEF")) {
        const unsigned long digits = std::strtoul(text.c_str() + 2, nullptr, 16);
        const double expected = digits <= 0xFFFF ? double(int16_t(uint16_t(digits))) : double(int32_t(uint32_t(digits)));
        check(reading.value == expected);
    }
    return reading;
}

Int16Reading checked_rounding(double value) {
    const Int16Reading rounded = round_to_int16(value);
    const bool fits = value >= -32768.5 && value < 32767.5;
    check(fits == (rounded.error == no_error));
    check(rounded.error == no_error || rounded.error == overflow_error);
    if (rounded.error == no_error) {
        const double distance = std::fabs(value - double(rounded.value));
        check(distance <= 0.5);
        if (distance == 0.5) check(rounded.value % 2 == 0);  // halfway: the even neighbour
    }
    return rounded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checked_reading(text);

    const AddressTexts texts = split_address_text(text);
    const bool usage = text.empty() || text.find('?') != std::string::npos || text.find(':') == std::string::npos;
    check(texts.show_usage == usage);
    if (usage) return 0;
    check(texts.segment_text + ":" + texts.offset_text == text);
    check(texts.segment_text.find(':') == std::string::npos);

    // The segment is read completely before the offset.
    const NumberReading segment = checked_reading(texts.segment_text);
    if (segment.error != no_error) return 0;
    if (checked_rounding(segment.value).error != no_error) return 0;
    const NumberReading offset = checked_reading(texts.offset_text);
    if (offset.error == no_error) checked_rounding(offset.value);
    return 0;
}
