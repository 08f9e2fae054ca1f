#include "pc/dos/dosattrib_value.hpp"

#include <cstdio>
#include <string>

namespace pc::dos {

namespace {

// Bit 0 of the binary record's valid-fields word: the attribute word holds
// a value.
constexpr uint32_t attribute_word_valid = 0x00000001;

size_t align(size_t offset, size_t to) { return (offset + to - 1) / to * to; }

uint16_t read16(std::span<const uint8_t> v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

uint32_t read32(std::span<const uint8_t> v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

void write32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> (8 * i));
}

// "0x" and 1 to 8 hex digits.
std::optional<uint32_t> parse_hex_text(std::span<const uint8_t> text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const uint8_t c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

std::optional<DosattribValue> parse_binary(std::span<const uint8_t> value, size_t nul) {
    const size_t version_offset = align(nul + 1, 2);
    if (version_offset + 4 > value.size()) return std::nullopt;
    const uint16_t version = read16(value, version_offset);
    if (read16(value, version_offset + 2) != version) return std::nullopt;
    size_t fields_size = 0;
    switch (version) {
        case 3: fields_size = 4 + 4 + 4 + 8 + 8 + 8 + 8; break;  // flags, attrib, ea size, sizes, times
        case 4: fields_size = 4 + 4 + 8 + 8; break;              // flags, attrib, two times
        case 5: fields_size = 4 + 4 + 8; break;                  // flags, attrib, create time
        default: return std::nullopt;
    }
    const size_t fields_offset = align(version_offset + 4, 4);
    if (fields_offset + fields_size > value.size()) return std::nullopt;

    DosattribValue parsed;
    parsed.form = DosattribValue::Form::Binary;
    parsed.version = version;
    parsed.attribute_offset = fields_offset + 4;
    if (read32(value, fields_offset) & attribute_word_valid) {
        parsed.attributes = read32(value, parsed.attribute_offset);
    } else {
        // The word is not marked valid: only the leading text can say.
        const std::optional<uint32_t> from_text = parse_hex_text(value.subspan(0, nul));
        if (!from_text) return std::nullopt;
        parsed.attributes = *from_text;
    }
    if (nul > 0 && !parse_hex_text(value.subspan(0, nul))) return std::nullopt;
    return parsed;
}

}  // namespace

std::optional<DosattribValue> parse_dosattrib(std::span<const uint8_t> value) {
    size_t nul = 0;
    while (nul < value.size() && value[nul] != 0) ++nul;
    if (nul + 1 < value.size()) return parse_binary(value, nul);
    const std::optional<uint32_t> attributes = parse_hex_text(value.subspan(0, nul));
    if (!attributes) return std::nullopt;
    DosattribValue parsed;
    parsed.form = DosattribValue::Form::Text;
    parsed.attributes = *attributes;
    return parsed;
}

std::vector<uint8_t> dosattrib_text(uint32_t attributes) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "0x%x", attributes);
    return std::vector<uint8_t>(text, text + length);
}

std::vector<uint8_t> dosattrib_with_attributes(std::span<const uint8_t> old_value,
                                               const DosattribValue& parsed, uint32_t attributes) {
    if (parsed.form == DosattribValue::Form::Text) return dosattrib_text(attributes);

    size_t old_nul = 0;
    while (old_value[old_nul] != 0) ++old_nul;
    const size_t old_version_offset = align(old_nul + 1, 2);
    const size_t old_fields_offset = align(old_version_offset + 4, 4);

    std::vector<uint8_t> out;
    if (old_nul > 0) out = dosattrib_text(attributes);
    out.push_back(0);
    out.resize(align(out.size(), 2), 0);
    out.insert(out.end(), old_value.begin() + old_version_offset, old_value.begin() + old_version_offset + 4);
    out.resize(align(out.size(), 4), 0);
    const size_t new_fields_offset = out.size();
    out.insert(out.end(), old_value.begin() + old_fields_offset, old_value.end());
    write32(out, new_fields_offset, read32(old_value, old_fields_offset) | attribute_word_valid);
    write32(out, new_fields_offset + (parsed.attribute_offset - old_fields_offset), attributes);
    return out;
}

}  // namespace pc::dos
