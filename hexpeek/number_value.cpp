#include "hexpeek/number_value.hpp"

#include <cmath>
#include <cstdlib>

#include "common/console.hpp"
#include "hexpeek/run_time_errors.hpp"

namespace {

// Past the end of the text reads as NUL, which ends every number.
char char_at(const std::string& text, size_t position) {
    return position < text.size() ? text[position] : '\0';
}

char capital(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside a decimal number carriage returns are skipped as well.
bool is_inner_blank(char c) { return is_leading_blank(c) || c == '\r'; }

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The digit's value in `base` (8 or 16), or -1 when it is none.
int digit_in_base(char c, int base) {
    const char upper = capital(c);
    int digit = -1;
    if (upper >= '0' && upper <= '9') digit = upper - '0';
    else if (upper >= 'A' && upper <= 'F') digit = upper - 'A' + 10;
    return digit < base ? digit : -1;
}

// ---- hexadecimal and octal ------------------------------------------------

NumberReading read_based_number(const std::string& text, size_t position, int base) {
    bool negative = false;
    const char sign = char_at(text, position);
    if (sign == '+' || sign == '-') {
        negative = sign == '-';
        ++position;
    }

    uint64_t magnitude = 0;
    for (int digit; (digit = digit_in_base(char_at(text, position), base)) >= 0; ++position) {
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        if (magnitude > 0xFFFFFFFFu) return {0, overflow_error};
    }
    if (negative && magnitude != 0) return {0, overflow_error};

    // Up to FFFFh a 16-bit integer, above it a 32-bit one, both signed.
    double value = magnitude <= 0xFFFF ? double(int16_t(uint16_t(magnitude)))
                                       : double(int32_t(uint32_t(magnitude)));
    switch (char_at(text, position)) {
        case '%':
            if (magnitude > 0xFFFF) return {0, type_mismatch_error};
            break;
        case '&':
            // A long integer: the digits keep their unsigned value.
            if (magnitude > 0x7FFFFFFF) return {0, type_mismatch_error};
            value = double(magnitude);
            break;
        default:  // "!", "#" and "@" fit any such value; anything else ends it
            break;
    }
    return {value, no_error};
}

// ---- decimal ----------------------------------------------------------------

constexpr size_t significant_digits_kept = 19;

struct DecimalForm {
    bool negative = false;
    std::string kept_digits;        // significant digits, cut after the 19th
    int64_t digits_scale = 0;       // power of ten that kept_digits stand at
    bool has_point = false;
    int64_t digits_after_point = 0;
    bool has_exponent = false;
    int64_t exponent = 0;           // signed, saturated far beyond double range
    size_t end = 0;                 // first character behind the number and its blanks
};

size_t skip_inner_blanks(const std::string& text, size_t position) {
    while (is_inner_blank(char_at(text, position))) ++position;
    return position;
}

DecimalForm scan_decimal(const std::string& text, size_t position) {
    DecimalForm form;
    const char sign = char_at(text, position);
    if (sign == '+' || sign == '-') {
        form.negative = sign == '-';
        ++position;
    }

    for (;; ++position) {
        const char c = char_at(text, position);
        if (is_inner_blank(c)) continue;
        if (c == '.' && !form.has_point) {
            form.has_point = true;
            continue;
        }
        if (!is_decimal_digit(c)) break;
        if (form.has_point) ++form.digits_after_point;
        if (form.kept_digits.empty() && c == '0') {
            // A leading zero is not significant; behind the point it still
            // moves the digits that follow one place down.
            if (form.has_point) --form.digits_scale;
        } else if (form.kept_digits.size() < significant_digits_kept) {
            form.kept_digits += c;
            if (form.has_point) --form.digits_scale;
        } else if (!form.has_point) {
            ++form.digits_scale;  // a dropped digit still holds its place
        }
    }

    const char letter = capital(char_at(text, position));
    if (letter == 'E' || letter == 'D') {
        form.has_exponent = true;
        position = skip_inner_blanks(text, position + 1);
        bool exponent_negative = false;
        const char exponent_sign = char_at(text, position);
        if (exponent_sign == '+' || exponent_sign == '-') {
            exponent_negative = exponent_sign == '-';
            ++position;
        }
        constexpr int64_t exponent_ceiling = 1'000'000'000;
        for (;; ++position) {
            const char c = char_at(text, position);
            if (is_inner_blank(c)) continue;
            if (!is_decimal_digit(c)) break;
            form.exponent = std::min(form.exponent * 10 + (c - '0'), exponent_ceiling);
        }
        if (exponent_negative) form.exponent = -form.exponent;
    }
    form.end = position;
    return form;
}

// The correctly rounded double of the kept digits at their power of ten.
NumberReading decimal_value(const DecimalForm& form) {
    if (form.kept_digits.empty()) return {0, no_error};
    int64_t power = form.digits_scale + form.exponent;
    // Far past either end of double range the result is the same.
    power = std::max<int64_t>(-100000, std::min<int64_t>(100000, power));
    const std::string digits = form.kept_digits + "e" + std::to_string(power);
    const double magnitude = std::strtod(digits.c_str(), nullptr);
    if (std::isinf(magnitude)) return {0, overflow_error};
    return {form.negative ? -magnitude : magnitude, no_error};
}

bool is_plain_integer(const DecimalForm& form) { return !form.has_point && !form.has_exponent; }

NumberReading read_decimal_number(const std::string& text, size_t position) {
    const DecimalForm form = scan_decimal(text, position);
    const NumberReading reading = decimal_value(form);
    if (reading.error != no_error) return reading;

    bool suffix_fits = true;
    switch (char_at(text, form.end)) {
        case '%':
            suffix_fits = is_plain_integer(form) && reading.value >= -32768.0 &&
                          reading.value <= 32767.0;
            break;
        case '&':
            suffix_fits = is_plain_integer(form) && reading.value >= -2147483648.0 &&
                          reading.value <= 2147483647.0;
            break;
        case '@':
            suffix_fits = !form.has_exponent && form.digits_after_point <= 4;
            break;
        default:  // "!" and "#" fit always; anything else ends the number
            break;
    }
    if (!suffix_fits) return {0, type_mismatch_error};
    return reading;
}

}  // namespace

NumberReading read_number(const std::string& text) {
    size_t position = 0;
    while (is_leading_blank(char_at(text, position))) ++position;

    if (char_at(text, position) != '&') return read_decimal_number(text, position);
    switch (capital(char_at(text, position + 1))) {
        case 'H': return read_based_number(text, position + 2, 16);
        case 'O': return read_based_number(text, position + 2, 8);
        default: return read_based_number(text, position + 1, 8);  // "&17" is octal 17
    }
}

double number_value(const std::string& text) {
    const NumberReading reading = read_number(text);
    if (reading.error != no_error) raise_error(reading.error);
    return reading.value;
}
