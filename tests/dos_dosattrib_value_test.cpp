// The user.DOSATTRIB value: the hex text, Samba's binary records, and
// updates that keep every other field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dosattrib_value.hpp"

using pc::dos::DosattribValue;
using pc::dos::dosattrib_text;
using pc::dos::dosattrib_with_attributes;
using pc::dos::parse_dosattrib;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}
void put64(Bytes& b, uint64_t v) {
    put32(b, uint32_t(v));
    put32(b, uint32_t(v >> 32));
}
void align(Bytes& b, size_t to) {
    while (b.size() % to) b.push_back(0);
}

// A binary record as Samba writes it: the hex text with its NUL, aligned
// to 2; the version, the union's copy of it, aligned to 4; the fields.
Bytes samba_record(uint16_t version, uint32_t attributes, const std::string& hex_text, uint32_t valid = 0x11) {
    Bytes b = bytes_of(hex_text);
    b.push_back(0);
    align(b, 2);
    put16(b, version);
    put16(b, version);
    align(b, 4);
    put32(b, valid);
    put32(b, attributes);
    if (version == 3) {
        put32(b, 0x55);                   // ea size
        put64(b, 0x1122334455667788ull);  // size
        put64(b, 0x99AABBCCDDEEFF00ull);  // allocation size
        put64(b, 0x01D4820E3EFDC7B0ull);  // create time
        put64(b, 0x01D4820E3EFDC7B1ull);  // change time
    } else if (version == 4) {
        put64(b, 0x01D4820E3EFDC7B2ull);  // itime
        put64(b, 0x01D4820E3EFDC7B3ull);  // create time
    } else {
        put64(b, 0x01D4820E3EFDC7B4ull);  // create time
    }
    return b;
}

}  // namespace

TEST(DosattribValue, TextForms) {
    const struct {
        std::string value;
        uint32_t attributes;
    } cases[] = {
        {"0x22", 0x22}, {std::string("0x22\0", 5), 0x22}, {"0x0", 0}, {"0X1", 1}, {"0x2020", 0x2020},
        {"0xAbC", 0xABC}, {"0xffffffff", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_dosattrib(bytes_of(c.value));
        ASSERT_TRUE(parsed) << c.value;
        EXPECT_EQ(parsed->form, DosattribValue::Form::Text);
        EXPECT_EQ(parsed->attributes, c.attributes) << c.value;
    }
    for (const std::string bad : {"", "0x", "22", "0x2g", "0x123456789", "x22", " 0x22", "0x22 "})
        EXPECT_FALSE(parse_dosattrib(bytes_of(bad))) << bad;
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
    for (const uint16_t version : {3, 4, 5}) {
        for (const std::string text : {"0x20", "0x2020", ""}) {
            const Bytes record = samba_record(version, 0x2021, text);
            const auto parsed = parse_dosattrib(record);
            ASSERT_TRUE(parsed) << version << " '" << text << "'";
            EXPECT_EQ(parsed->form, DosattribValue::Form::Binary);
            EXPECT_EQ(parsed->version, version);
            EXPECT_EQ(parsed->attributes, 0x2021u);
        }
    }
    // The attribute word not marked valid: the hex text says.
    const auto from_text = parse_dosattrib(samba_record(3, 0x99, "0x22", 0x10));
    ASSERT_TRUE(from_text);
    EXPECT_EQ(from_text->attributes, 0x22u);
}

TEST(DosattribValue, UnknownOrDamagedRecordsAreNotUnderstood) {
    Bytes cut = samba_record(3, 0x20, "0x20");
    cut.resize(cut.size() - 1);
    Bytes mismatched = samba_record(4, 0x20, "0x20");
    mismatched[8] = 5;  // the union's copy of the version
    Bytes garbage_text = samba_record(5, 0x20, "zz");
    const Bytes unknown_versions[] = {samba_record(3, 0x20, "0x20"), samba_record(3, 0x20, "0x20")};
    Bytes version_one = unknown_versions[0];
    version_one[6] = version_one[8] = 1;
    Bytes version_six = unknown_versions[1];
    version_six[6] = version_six[8] = 6;
    for (const Bytes& bad : {cut, mismatched, garbage_text, version_one, version_six,
                             samba_record(3, 0x20, "", 0x10), bytes_of(std::string("0x22\0\0", 6))})
        EXPECT_FALSE(parse_dosattrib(bad));
}

TEST(DosattribValue, BinaryUpdateKeepsEveryOtherField) {
    for (const uint16_t version : {3, 4, 5}) {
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
    }
    // An empty hex text stays empty.
    const Bytes quiet = samba_record(4, 0x20, "");
    EXPECT_EQ(dosattrib_with_attributes(quiet, *parse_dosattrib(quiet), 0x23), samba_record(4, 0x23, ""));
    // The attribute word becomes valid once written.
    const Bytes unmarked = samba_record(3, 0, "0x20", 0x10);
    EXPECT_EQ(dosattrib_with_attributes(unmarked, *parse_dosattrib(unmarked), 0x21),
              samba_record(3, 0x21, "0x21", 0x11));
}
