// Any bytes as the value of user.DOSATTRIB: understood in one of its forms
// or refused, never a crash; the text form written as lower-case hex (with
// the NUL it ended in, if any); a
// value written back reads as what was written and keeps every field it
// does not concern.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "pc/dos/dosattrib_value.hpp"

using pc::dos::DosattribValue;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

uint32_t read32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// The text form as Samba and Wine write it: "0x", then lower-case hex
// digits without leading zeros.
std::vector<uint8_t> expected_text(uint32_t attributes) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[attributes % 16]);
        attributes /= 16;
    } while (attributes != 0);
    const std::string text = "0x" + digits;
    return std::vector<uint8_t>(text.begin(), text.end());
}

void check_rewritten(std::span<const uint8_t> value, const DosattribValue& parsed, uint32_t attributes) {
    const std::vector<uint8_t> written = pc::dos::dosattrib_with_attributes(value, parsed, attributes);
    const std::optional<DosattribValue> back = pc::dos::parse_dosattrib(written);
    check(back.has_value());
    check(back->form == parsed.form);
    check(back->attributes == attributes);
    if (parsed.form == DosattribValue::Form::Text) {
        // A text that ended in a NUL keeps it.
        std::vector<uint8_t> text = expected_text(attributes);
        if (!value.empty() && value.back() == 0) text.push_back(0);
        check(written == text);
        return;
    }
    check(back->version == parsed.version);
    // The record's leading text follows the word where it is a number
    // (Samba's reading of a text); empty or any other text stays as it was.
    size_t nul = 0;
    while (value[nul] != 0) ++nul;
    const std::string old_text(value.begin(), value.begin() + nul);
    unsigned int number = 0;
    if (nul > 0 && std::sscanf(old_text.c_str(), "%x", &number) == 1) {
        std::vector<uint8_t> text = expected_text(attributes);
        text.push_back(0);
        check(written.size() >= text.size() && std::equal(text.begin(), text.end(), written.begin()));
    } else {
        check(written.size() > nul && std::equal(value.begin(), value.begin() + nul + 1, written.begin()));
    }
    // Everything behind the attribute word is carried over unchanged.
    const size_t old_tail = parsed.attribute_offset + 4, new_tail = back->attribute_offset + 4;
    check(written.size() - new_tail == value.size() - old_tail);
    for (size_t i = 0; i < value.size() - old_tail; ++i) check(written[new_tail + i] == value[old_tail + i]);
    // So is everything between the version and the word, but for the
    // valid-fields bit of the word (versions 3 to 5).
    const std::vector<uint8_t> old(value.begin(), value.end());
    if (parsed.version >= 3)
        check((read32(written, back->attribute_offset - 4) | 1) == (read32(old, parsed.attribute_offset - 4) | 1));
    else if (parsed.version == 2)
        check(read32(written, back->attribute_offset - 4) == read32(old, parsed.attribute_offset - 4));
    // Writing the same word again changes nothing more.
    check(pc::dos::dosattrib_with_attributes(written, *back, attributes) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> value(data, size);
    const std::optional<DosattribValue> parsed = pc::dos::parse_dosattrib(value);
    if (!parsed) return 0;
    if (parsed->form == DosattribValue::Form::Binary) {
        check(parsed->version >= 1 && parsed->version <= 5);
        check(parsed->attribute_offset >= 4 && parsed->attribute_offset + 4 <= size);
    }
    // The text form reads back as itself.
    check(pc::dos::dosattrib_text(parsed->attributes) == expected_text(parsed->attributes));
    const std::optional<DosattribValue> text = pc::dos::parse_dosattrib(pc::dos::dosattrib_text(parsed->attributes));
    check(text && text->form == DosattribValue::Form::Text && text->attributes == parsed->attributes);

    check_rewritten(value, *parsed, parsed->attributes);
    check_rewritten(value, *parsed, (parsed->attributes & ~0xFFu) | 0x27);
    check_rewritten(value, *parsed, 0xFFFFFFFFu);
    check_rewritten(value, *parsed, 0);
    return 0;
}
