// The user.DOSATTRIB value: the hex text, Samba's binary records, and
// updates that keep every other field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dosattrib_value.hpp"
#include "support/samba_records.hpp"

using pc::dos::DosattribValue;
using pc::dos::dosattrib_text;
using pc::dos::dosattrib_with_attributes;
using pc::dos::parse_dosattrib;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes samba_record(uint16_t version, uint32_t attributes, const std::string& hex_text, uint32_t valid = 0x11) {
    return bytes_of(q7test::samba_record(version, attributes, hex_text, valid));
}

Bytes with_version(Bytes record, uint16_t version) {
    record[6] = record[8] = uint8_t(version);
    record[7] = record[9] = uint8_t(version >> 8);
    return record;
}

}  // namespace

// Read as Samba reads the text: blanks before and after, no "0x", more
// leading zeros, a NUL at the end or none.
TEST(DosattribValue, TextForms) {
    const struct {
        std::string value;
        uint32_t attributes;
    } cases[] = {
        {"0x22", 0x22},       {std::string("0x22\0", 5), 0x22}, {"0x0", 0},         {"0X1", 1},
        {"0x2020", 0x2020},   {"0xAbC", 0xABC},                 {"0xffffffff", 0xFFFFFFFF},
        {" 0x22", 0x22},      {"0x22 ", 0x22},                  {"22", 0x22},       {"0x000000022", 0x22},
        {"\t0x22\n", 0x22},   {"0x22 and more", 0x22},          {"+22", 0x22},      {"0x0000000000000026", 0x26},
        // About the shortest form, "0x" and one to eight digits.
        {"0x12345678", 0x12345678}, {"0x123456789", 0x23456789},  {"0x1g", 1},        {"0xG", 0},
        {"0x", 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_dosattrib(bytes_of(c.value));
        ASSERT_TRUE(parsed) << c.value;
        EXPECT_EQ(parsed->form, DosattribValue::Form::Text);
        EXPECT_EQ(parsed->attributes, c.attributes) << c.value;
    }
    for (const std::string bad : {"", " ", "x22", "zz", "g0x22"}) EXPECT_FALSE(parse_dosattrib(bytes_of(bad))) << bad;
}

// Written as Samba and Wine write it: "0x", lower-case hex digits, no
// leading zeros, no NUL.
TEST(DosattribValue, TextWritten) {
    const struct {
        uint32_t attributes;
        const char* text;
    } cases[] = {
        {0x22, "0x22"}, {0, "0x0"}, {0x2021, "0x2021"},
        {0x2F, "0x2f"},                // archive, volume, system, hidden, read-only
        {0xA1, "0xa1"},                // normal and archive, read-only
        {0xFFFFFFFF, "0xffffffff"},
    };
    for (const auto& c : cases) EXPECT_EQ(dosattrib_text(c.attributes), bytes_of(c.text)) << c.text;
}

TEST(DosattribValue, SambaBinaryVersionsFindTheAttributeWord) {
    for (const uint16_t version : {1, 2, 3, 4, 5}) {
        for (const std::string text : {"0x20", "0x2020", "", "not a number"}) {
            const Bytes record = samba_record(version, 0x2021, text);
            const auto parsed = parse_dosattrib(record);
            ASSERT_TRUE(parsed) << version << " '" << text << "'";
            EXPECT_EQ(parsed->form, DosattribValue::Form::Binary);
            EXPECT_EQ(parsed->version, version);
            EXPECT_EQ(parsed->attributes, 0x2021u);
        }
    }
    // The word counts even where it is not marked valid, as Samba reads it.
    const auto unmarked = parse_dosattrib(samba_record(3, 0x99, "0x22", 0x10));
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->attributes, 0x99u);
    // Version 2's name may be cut off at the value's end.
    Bytes nameless = samba_record(2, 0x23, "0x23");
    nameless.resize(nameless.size() - 5);
    ASSERT_TRUE(parse_dosattrib(nameless));
    EXPECT_EQ(parse_dosattrib(nameless)->attributes, 0x23u);
}

TEST(DosattribValue, UnknownOrDamagedRecordsAreNotUnderstood) {
    Bytes cut = samba_record(3, 0x20, "0x20");
    cut.resize(cut.size() - 1);
    Bytes cut_one = samba_record(1, 0x20, "0x20");
    cut_one.resize(cut_one.size() - 1);
    Bytes mismatched = samba_record(4, 0x20, "0x20");
    mismatched[8] = 5;  // the union's copy of the version
    for (const Bytes& bad : {cut, cut_one, mismatched, with_version(samba_record(5, 0x20, "0x20"), 0),
                             with_version(samba_record(3, 0x20, "0x20"), 6),
                             with_version(samba_record(3, 0x20, "0x20"), 0xFFFF), bytes_of(std::string("0x22\0\0", 6))})
        EXPECT_FALSE(parse_dosattrib(bad));
}

TEST(DosattribValue, BinaryUpdateKeepsEveryOtherField) {
    for (const uint16_t version : {1, 2, 3, 4, 5}) {
        const Bytes old = samba_record(version, 0x2020, "0x2020");
        const auto parsed = parse_dosattrib(old);
        ASSERT_TRUE(parsed);
        // A shorter hex text moves the fields; they must come out as Samba
        // would have written them for the new word.
        const Bytes updated = dosattrib_with_attributes(old, *parsed, 0x2023);
        EXPECT_EQ(updated, samba_record(version, 0x2023, "0x2023")) << version;
        const Bytes shorter = dosattrib_with_attributes(old, *parsed, 0x1);
        EXPECT_EQ(shorter, samba_record(version, 0x1, "0x1")) << version;
        const Bytes lettered = dosattrib_with_attributes(old, *parsed, 0x202E);
        EXPECT_EQ(lettered, samba_record(version, 0x202E, "0x202e")) << version;
        const auto reparsed = parse_dosattrib(shorter);
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(reparsed->attributes, 0x1u);
        // A text that is no number stays as it was.
        const Bytes odd = samba_record(version, 0x20, "odd");
        EXPECT_EQ(dosattrib_with_attributes(odd, *parse_dosattrib(odd), 0x22), samba_record(version, 0x22, "odd"));
    }
    // An empty hex text stays empty.
    const Bytes quiet = samba_record(4, 0x20, "");
    EXPECT_EQ(dosattrib_with_attributes(quiet, *parse_dosattrib(quiet), 0x23), samba_record(4, 0x23, ""));
    // The attribute word becomes valid once written.
    const Bytes unmarked = samba_record(3, 0, "0x20", 0x10);
    EXPECT_EQ(dosattrib_with_attributes(unmarked, *parse_dosattrib(unmarked), 0x21),
              samba_record(3, 0x21, "0x21", 0x11));
}

// A text is written back as text, in the form Samba and Wine write; one
// that ended in a NUL (as Samba's older versions wrote it) keeps its NUL.
TEST(DosattribValue, TextStaysText) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {" 0x22", "0x23"},         {"0x22 ", "0x23"}, {"22", "0x23"}, {"0x000000022", "0x23"}, {"0x22", "0x23"},
        {std::string("0x22\0", 5), std::string("0x23\0", 5)},
        {std::string(" 22\0", 4), std::string("0x23\0", 5)},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_dosattrib(bytes_of(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(dosattrib_with_attributes(bytes_of(c.text), *parsed, 0x23), bytes_of(c.written)) << c.text;
    }
}
