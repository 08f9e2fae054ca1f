// Any bytes as HEXPEEK's command text, checked against a second reader
// written here from the number rules alone: the same usage decision, the
// same value or run-time error for the segment and the offset, and the
// same rounding; never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hexpeek/address_argument.hpp"
#include "hexpeek/nearest_int16.hpp"
#include "hexpeek/number_value.hpp"
#include "hexpeek/run_time_errors.hpp"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// ---- the second reader -----------------------------------------------------
// A plain left-to-right reading of the rules: prefix, sign, digits, suffix.
// Where the rules leave the answer to the implementer it says nothing.

struct Expected {
    bool known = false;
    int16_t error = no_error;
    double value = 0;
};

Expected known_error(int16_t error) { return {true, error, 0}; }
Expected known_value(double value) { return {true, no_error, value}; }

struct Cursor {
    const std::string& text;
    size_t at = 0;
    // Past the end nothing follows: a NUL, which is no digit, sign or suffix.
    char peek() const { return at < text.size() ? text[at] : '\0'; }
    char upper() const {
        const char c = peek();
        return c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
};

int digit_value(char c, int base) {
    if (c >= 'a' && c <= 'f') c = char(c - 32);
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

Expected expected_based(Cursor c, int base) {
    bool minus = false;
    if (c.peek() == '+' || c.peek() == '-') {
        minus = c.peek() == '-';
        ++c.at;
    }
    unsigned __int128 digits = 0;
    bool too_wide = false;
    for (int d; (d = digit_value(c.peek(), base)) >= 0; ++c.at) {
        digits = digits * unsigned(base) + unsigned(d);
        if (digits >> 32) too_wide = true;  // stays wide: digits only grow
        if (too_wide) digits = uint64_t(1) << 32;
    }
    if (too_wide) return known_error(overflow_error);
    if (minus && digits != 0) return known_error(overflow_error);
    const uint32_t v = uint32_t(digits);
    switch (c.peek()) {
        case '%': return v <= 0xFFFF ? known_value(double(int16_t(v))) : known_error(type_mismatch_error);
        case '&': return v <= 0x7FFFFFFF ? known_value(double(v)) : known_error(type_mismatch_error);
        case '@': return {};  // behind a hexadecimal or octal number: the implementer's choice
        default: break;
    }
    if (v <= 0xFFFF) return known_value(double(int16_t(uint16_t(v))));
    return known_value(double(int32_t(v)));
}

bool is_blank_inside(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_blanks_inside(Cursor& c) {
    while (is_blank_inside(c.peek())) ++c.at;
}

Expected expected_decimal(Cursor c) {
    bool minus = false;
    if (c.peek() == '+' || c.peek() == '-') {
        minus = c.peek() == '-';
        ++c.at;
    }
    // The mantissa as written: its digits, where the point stood.
    std::string digits;
    bool point = false;
    size_t after_point = 0;
    for (;;) {
        skip_blanks_inside(c);
        if (c.peek() == '.' && !point) {
            point = true;
        } else if (c.peek() >= '0' && c.peek() <= '9') {
            digits += c.peek();
            if (point) ++after_point;
        } else {
            break;
        }
        ++c.at;
    }
    bool exponent_written = false;
    long exponent = 0;
    if (c.upper() == 'E' || c.upper() == 'D') {
        exponent_written = true;
        ++c.at;
        skip_blanks_inside(c);
        bool exponent_minus = false;
        if (c.peek() == '+' || c.peek() == '-') {
            exponent_minus = c.peek() == '-';
            ++c.at;
        }
        for (;;) {
            skip_blanks_inside(c);
            if (!(c.peek() >= '0' && c.peek() <= '9')) break;
            if (exponent < 100000000) exponent = exponent * 10 + (c.peek() - '0');
            ++c.at;
        }
        if (exponent_minus) exponent = -exponent;
    }

    // Significant digits: the leading zeros dropped, cut after the 19th.
    const size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : digits.substr(first);
    const bool cut = significant.size() > 19;
    const std::string kept = significant.substr(0, 19);
    // value = 0.kept x 10^magnitude; the kept digits as an integer stand at 10^scale.
    const long whole_digits = long(digits.size() - after_point) - long(first == std::string::npos ? digits.size() : first);
    const long magnitude = whole_digits + exponent;
    const long scale = magnitude - long(kept.size());

    double value = 0;
    bool overflow = false;
    if (kept.empty()) {
        value = 0;
    } else if (magnitude >= 310) {
        overflow = true;  // at least 10^309
    } else if (magnitude <= -324) {
        value = 0;  // below half the smallest double
    } else if (kept.size() <= 15 && scale >= -22 && scale <= 22) {
        // Both factors exact in a double: one correctly rounded operation.
        const double integer = double(std::strtoll(kept.c_str(), nullptr, 10));
        double power = 1;
        for (long i = 0; i < std::labs(scale); ++i) power *= 10;
        value = scale >= 0 ? integer * power : integer / power;
    } else {
        // The C library's correctly rounded reading of the kept digits.
        const std::string scientific = kept + "e" + std::to_string(scale);
        const double read = std::strtod(scientific.c_str(), nullptr);
        if (std::isinf(read)) overflow = true;
        else value = read;
    }
    if (overflow) return known_error(overflow_error);
    if (minus) value = -value;

    const bool plain = !point && !exponent_written;
    switch (c.peek()) {
        case '%':
        case '&': {
            if (!plain) return known_error(type_mismatch_error);
            const double limit = c.peek() == '%' ? 32768.0 : 2147483648.0;
            if (value > limit - 1 || value < -limit) return known_error(type_mismatch_error);
            break;
        }
        case '@':
            if (exponent_written || after_point > 4) return known_error(type_mismatch_error);
            if (cut) return {};  // more than 19 significant digits: the implementer's choice
            break;
        default: break;
    }
    return known_value(value);
}

Expected expected_reading(const std::string& text) {
    Cursor c{text};
    while (c.peek() == ' ' || c.peek() == '\t' || c.peek() == '\n') ++c.at;
    if (c.peek() != '&') return expected_decimal(c);
    ++c.at;
    if (c.upper() == 'H') return ++c.at, expected_based(c, 16);
    if (c.upper() == 'O') return ++c.at, expected_based(c, 8);
    return expected_based(c, 8);
}

// Halfway to the even neighbour, counted out with floor.
std::optional<int16_t> expected_rounding(double value) {
    const double below = std::floor(value);
    const double rest = value - below;  // exact for every double
    double rounded = rest > 0.5 ? below + 1 : below;
    if (rest == 0.5 && std::fmod(below, 2.0) != 0) rounded = below + 1;
    if (rounded < -32768 || rounded > 32767) return std::nullopt;
    return int16_t(rounded);
}

// ---- the checks ------------------------------------------------------------

bool same(const NumberReading& a, const NumberReading& b) {
    return a.error == b.error && (a.error != no_error || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

std::string capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

NumberReading checked_reading(const std::string& text) {
    const NumberReading reading = read_number(text);
    check(reading.error == no_error || reading.error == overflow_error || reading.error == type_mismatch_error);
    const Expected expected = expected_reading(text);
    if (expected.known) {
        check(reading.error == expected.error);
        if (expected.error == no_error) check(reading.value == expected.value);
    }
    // Small letters read as capitals; whatever follows a number is ignored.
    check(same(reading, read_number(capitals(text))));
    if (text.find(':') == std::string::npos) check(same(reading, read_number(text + ":&H-1%")));
    if (reading.error == no_error) check(std::isfinite(reading.value));
    return reading;
}

Int16Reading checked_rounding(double value) {
    const Int16Reading rounded = round_to_int16(value);
    const std::optional<int16_t> expected = expected_rounding(value);
    check(rounded.error == (expected ? no_error : overflow_error));
    if (expected) check(rounded.value == *expected);
    return rounded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checked_reading(text);

    // The usage screen: no text, a question mark anywhere, or no colon.
    bool question = false, colon = false;
    for (const char c : text) {
        question = question || c == '?';
        colon = colon || c == ':';
    }
    const AddressTexts texts = split_address_text(text);
    check(texts.show_usage == (text.empty() || question || !colon));
    if (texts.show_usage) return 0;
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
