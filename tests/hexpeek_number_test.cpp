// The number reader and the rounding of the memory dump's argument, over
// their pure forms (the wrapped forms end the process on an error).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hexpeek/address_argument.hpp"
#include "hexpeek/nearest_int16.hpp"
#include "hexpeek/number_value.hpp"
#include "hexpeek/run_time_errors.hpp"

namespace {

// Tables of input and expected result are run through three pure functions: read_number for texts,
// round_to_int16 for doubles and split_address_text for a dump argument. Number rows go to
// expect_readings, which compares the error code first and the value only where no error is due;
// the rounding and splitting tests loop over tables of their own. The tests share no state, and a
// failing row is reported with its input while later rows still run.
struct NumberCase {
    std::string text;
    double value;      // when error is no_error
    int16_t error;
};

constexpr int16_t ok = no_error;
constexpr int16_t overflow = overflow_error;
constexpr int16_t mismatch = type_mismatch_error;

void expect_readings(const std::vector<NumberCase>& cases) {
    for (const NumberCase& c : cases) {
        const NumberReading reading = read_number(c.text);
        EXPECT_EQ(reading.error, c.error) << "text \"" << c.text << "\"";
        // Both sides must report no error before the values are compared, so a row with the wrong
        // code fails once, not twice.
        if (c.error == no_error && reading.error == no_error) {
            // The comparison is exact, so "0.1" must give the very double the compiler makes of
            // 0.1; -0.0 equals 0.0, so either zero satisfies a row expecting 0.
            EXPECT_EQ(reading.value, c.value) << "text \"" << c.text << "\"";
        }
    }
}

// Blanks are skipped even between digits, and reading stops without an error at the first
// character that does not fit: "1.5.3" gives 1.5 and "B800" gives 0. An exponent without digits
// counts as zero, so "1E+" is 1.
TEST(HexpeekNumberValue, DecimalForms) {
    expect_readings({
        {"", 0, ok},       {"+", 0, ok},       {"-", 0, ok},         {".", 0, ok},
        {"0040", 40, ok},  {"0017", 17, ok},   {"-18432", -18432, ok},
        {"12 34", 1234, ok}, {"1 000", 1000, ok}, {"- 5", -5, ok},   {"+7", 7, ok},
        {" \t\n5", 5, ok}, {"5\t3", 53, ok},   {"5\r3", 53, ok},
        {"1.5", 1.5, ok},  {".25", 0.25, ok},  {"1.5.3", 1.5, ok},   {"12:34", 12, ok},
        {"B800", 0, ok},   {"--5", 0, ok},     {"5-3", 5, ok},
        {"1E3", 1000, ok}, {"1D3", 1000, ok},  {"1e3", 1000, ok},    {"1d-2", 0.01, ok},
        {"2.5E-1", 0.25, ok}, {"1 E 3", 1000, ok}, {"1E - 3", 0.001, ok},
        {"1E", 1, ok},     {"1E+", 1, ok},     {"1E3.5", 1000, ok},  {"1EE5", 1, ok},
        {"E5", 0, ok},     {"0.1", 0.1, ok},   {"-0.1", -0.1, ok},
    });
}

// The exponent of twenty nines fits no 64-bit integer and must still overflow rather than wrap,
// while a zero mantissa stays 0 under any exponent here.
TEST(HexpeekNumberValue, DecimalDoubleRange) {
    expect_readings({
        {"1.7976931348623157E308", DBL_MAX, ok},
        {"1.8E308", 0, overflow},
        {"1E309", 0, overflow},
        {"-1E309", 0, overflow},
        {"1E99999999999999999999", 0, overflow},
        {"1E-400", 0, ok},  // too small to hold is zero, not an error
        {"0E999999", 0, ok},
        {"4.9406564584124654E-324", 4.9406564584124654E-324, ok},
    });
}

// 2^53 + 1 lies halfway between two doubles: with a 20th digit behind it the
// whole text would round up, the 19 digits kept round to even.
TEST(HexpeekNumberValue, CutsAfterNineteenSignificantDigits) {
    const double cut = 9007199254740992.0;
    // Shows that the uncut text really rounds up to ...994; without that difference the first row
    // below could not tell a cut from a full reading.
    ASSERT_EQ(std::strtod("9007199254740993.0001", nullptr), 9007199254740994.0);
    // Dropped integer digits raise the exponent: 24 digits keep 19 and gain e5, and 22 digits with
    // E-5 lose three and end at e-2.
    expect_readings({
        {"9007199254740993.0001", cut, ok},
        {"00009007199254740993.0001", cut, ok},            // leading zeros do not count
        {"90071992547409930010", 9007199254740993001e1, ok},  // dropped digits keep their place
        {"123456789012345678901234", 1234567890123456789e5, ok},
        {"0.00012345678901234567891", 1234567890123456789e-22, ok},
        {"1234567890123456789999E-5", 1234567890123456789e-2, ok},
    });
}

// A value up to FFFF is taken as a signed 16-bit number, so &HB800 is 47104 - 65536 = -18432; a
// larger one is taken as signed 32-bit, and beyond 32 bits it overflows. The value decides, not
// the digit count, so leading zeros are free.
TEST(HexpeekNumberValue, HexadecimalAndOctal) {
    expect_readings({
        {"&HB800", -18432, ok},    {"&hb800", -18432, ok},   {"&H7FFF", 32767, ok},
        {"&H8000", -32768, ok},    {"&HFFFF", -1, ok},       {"&H10000", 65536, ok},
        {"&H7FFFFFFF", 2147483647, ok}, {"&H80000000", -2147483648.0, ok},
        {"&HFFFFFFFF", -1, ok},    {"&H100000000", 0, overflow},
        {"&H0000000000FF", 255, ok}, {"&HFFFFFFFFF", 0, overflow},
        {"&H-1", 0, overflow},     {"&H-0", 0, ok},          {"&H-", 0, ok},
        {"&H", 0, ok},             {"&H+10", 16, ok},        {"&H 12", 0, ok},
        {"&H12 34", 18, ok},       {"&H1G", 1, ok},          {"  &H10", 16, ok},
        {"&17", 15, ok},           {"&O17", 15, ok},         {"&o17", 15, ok},
        {"&B1", 0, ok},            {"&18", 1, ok},           {"&", 0, ok},
        {"&-5", 0, overflow},      {"&O37777777777", -1, ok}, {"&O40000000000", 0, overflow},
        {"&O177777", -1, ok},
    });
}

// For % and & a written point or exponent is a mismatch even when the value is whole, as in "5.%";
// @ allows up to four decimals but no exponent. Behind a hexadecimal or octal number & also stops
// the 16-bit sign reading, so &HFFFF& is 65535, not -1.
TEST(HexpeekNumberValue, TypeSuffixes) {
    expect_readings({
        {"5%", 5, ok},           {"5!", 5, ok},            {"5#", 5, ok},
        {"5 %", 5, ok},          {"5x", 5, ok},            {"%", 0, ok},
        {"32767%", 32767, ok},   {"32768%", 0, mismatch},  {"-32768%", -32768, ok},
        {"-32769%", 0, mismatch}, {"40000%", 0, mismatch}, {"40000 %", 0, mismatch},
        {"5.%", 0, mismatch},    {"1E2%", 0, mismatch},    {"1.5&", 0, mismatch},
        {"2147483647&", 2147483647, ok},     {"2147483648&", 0, mismatch},
        {"-2147483648&", -2147483648.0, ok}, {"-2147483649&", 0, mismatch},
        {"1.5#", 1.5, ok},       {"1E400#", 0, overflow},  // the range comes first
        {"1.2345@", 1.2345, ok}, {"1.23456@", 0, mismatch}, {"1.0000@", 1, ok},
        {"1E2@", 0, mismatch},   {"12@", 12, ok},
        {"&HFFFF%", -1, ok},     {"&H10000%", 0, mismatch},
        {"&HFFFF&", 65535, ok},  {"&H7FFFFFFF&", 2147483647, ok},
        {"&H80000000&", 0, mismatch}, {"&HFFFFFFFF&", 0, mismatch},
        {"&H10000@", 65536, ok}, {"&H10!", 16, ok},        {"&H10#", 16, ok},
        {"&H12 %", 18, ok},      // behind a hexadecimal number no blank is skipped
        {"&H-1%", 0, overflow},  // the sign is checked before the suffix
        {"&O177777&", 65535, ok},
    });
}

TEST(HexpeekNearestInt16, RoundsHalfwayToEvenAndChecksRange) {
    struct Case {
        double value;
        int16_t rounded;
        int16_t error;
    };
    const std::vector<Case> cases = {
        {0.5, 0, ok},        {1.5, 2, ok},          {2.5, 2, ok},        {3.5, 4, ok},
        {-2.5, -2, ok},      {-0.5, 0, ok},         {-1.5, -2, ok},      {0.49999999999999994, 0, ok},
        {2.5000000000000004, 3, ok}, {-0.0, 0, ok}, {1234.4, 1234, ok},
        {32767.4, 32767, ok}, {32767.5, 0, overflow}, {-32768.5, -32768, ok},
        {-32768.6, 0, overflow}, {32768, 0, overflow}, {1e300, 0, overflow},
        {-1e300, 0, overflow}, {65535, 0, overflow}, {-32768, -32768, ok},
    };
    for (const Case& c : cases) {
        const Int16Reading reading = round_to_int16(c.value);
        EXPECT_EQ(reading.error, c.error) << "value " << c.value;
        if (c.error == no_error) {
            EXPECT_EQ(reading.value, c.rounded) << "value " << c.value;
        }
    }
}

TEST(HexpeekAddressText, SplitsAtTheFirstColon) {
    struct Case {
        std::string text;
        // Set for an empty text, for a question mark anywhere, even beside a colon, and for a text
        // without a colon; both parts are then empty.
        bool show_usage;
        std::string segment_text;
        std::string offset_text;
    };
    // A lone colon is a valid split into two empty parts. Later colons stay in the offset text,
    // and blanks and the &H prefix are kept, since nothing is read as a number here.
    const std::vector<Case> cases = {
        {"", true, "", ""},          {"?", true, "", ""},       {"0:0?", true, "", ""},
        {"B800", true, "", ""},      {"100", true, "", ""},     {"?:1", true, "", ""},
        {":", false, "", ""},        {"5:", false, "5", ""},    {":7", false, "", "7"},
        {"1:2:3", false, "1", "2:3"}, {"&HB800:0", false, "&HB800", "0"},
        {"\t100:200", false, "\t100", "200"},
    };
    for (const Case& c : cases) {
        const AddressTexts texts = split_address_text(c.text);
        EXPECT_EQ(texts.show_usage, c.show_usage) << "text \"" << c.text << "\"";
        EXPECT_EQ(texts.segment_text, c.segment_text) << "text \"" << c.text << "\"";
        EXPECT_EQ(texts.offset_text, c.offset_text) << "text \"" << c.text << "\"";
    }
}

}  // namespace
