#include "pc/dos/dosattrib_value.hpp"

#include <charconv>
#include <string>

namespace pc::dos {

namespace {

// Bit 0 of the valid-fields word of versions 3 to 5: the attribute word
// holds a value. Samba reads the word whether or not the bit is set.
constexpr uint32_t attribute_word_valid = 0x00000001;

size_t align(size_t offset, size_t to) { return (offset + to - 1) / to * to; }

uint16_t read16(std::span<const uint8_t> v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

uint32_t read32(std::span<const uint8_t> v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

void write32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> (8 * i));
}

size_t text_end(std::span<const uint8_t> value) {
    size_t nul = 0;
    while (nul < value.size() && value[nul] != 0) ++nul;
    return nul;
}

// The text as Samba reads it: the C library's "%x" conversion, which
// skips white space, takes a sign and an optional "0x", reads hex digits
// as far as they go and ignores what follows; the number is kept to 32
// bits. Empty where the conversion finds no number.
std::optional<uint32_t> parse_hex_text(std::span<const uint8_t> text) {
    // The text as written here and by Wine, "0x" and one to eight digits,
    // read by hand: the same number the conversion gives, at a fraction
    // of its cost in a change of many files.
    if (text.size() >= 3 && text.size() <= 10 && text[0] == '0' && text[1] == 'x') {
        uint32_t value = 0;
        bool digits_only = true;
        for (const uint8_t c : text.subspan(2)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) digits_only = false;
            value = value << 4 | uint32_t(digit & 0xF);
        }
        if (digits_only) return value;
    }
    const std::string copy(text.begin(), text.end());
    unsigned int value = 0;
    if (std::sscanf(copy.c_str(), "%x", &value) != 1) return std::nullopt;
    return uint32_t(value);
}

struct Layout {
    size_t attribute_at;  // from the start of the fields
    size_t fixed_size;    // the fields' bytes that must be there
};

// The fields of each version, four-byte aligned: 1 attribute word, EA
// size, sizes and times; 2 flags, attribute word, EA size, sizes, three
// times and a name (a NUL-ended text, possibly cut off at the value's
// end); 3 valid fields, attribute word, EA size, sizes and times; 4 valid
// fields, attribute word, two times; 5 valid fields, attribute word, the
// creation time.
std::optional<Layout> layout_of(uint16_t version) {
    switch (version) {
        case 1: return Layout{0, 4 + 4 + 8 + 8 + 8 + 8};
        case 2: return Layout{4, 4 + 4 + 4 + 8 + 8 + 8 + 8 + 8};
        case 3: return Layout{4, 4 + 4 + 4 + 8 + 8 + 8 + 8};
        case 4: return Layout{4, 4 + 4 + 8 + 8};
        case 5: return Layout{4, 4 + 4 + 8};
        default: return std::nullopt;
    }
}

bool has_valid_fields(uint16_t version) { return version >= 3; }

std::optional<DosattribValue> parse_binary(std::span<const uint8_t> value, size_t nul) {
    const size_t version_offset = align(nul + 1, 2);
    if (version_offset + 4 > value.size()) return std::nullopt;
    const uint16_t version = read16(value, version_offset);
    if (read16(value, version_offset + 2) != version) return std::nullopt;
    const std::optional<Layout> layout = layout_of(version);
    if (!layout) return std::nullopt;
    const size_t fields_offset = align(version_offset + 4, 4);
    if (fields_offset + layout->fixed_size > value.size()) return std::nullopt;

    DosattribValue parsed;
    parsed.form = DosattribValue::Form::Binary;
    parsed.version = version;
    parsed.attribute_offset = fields_offset + layout->attribute_at;
    parsed.attributes = read32(value, parsed.attribute_offset);
    return parsed;
}

}  // namespace

std::optional<DosattribValue> parse_dosattrib(std::span<const uint8_t> value) {
    const size_t nul = text_end(value);
    if (nul + 1 < value.size()) return parse_binary(value, nul);
    const std::optional<uint32_t> attributes = parse_hex_text(value.subspan(0, nul));
    if (!attributes) return std::nullopt;
    DosattribValue parsed;
    parsed.form = DosattribValue::Form::Text;
    parsed.attributes = *attributes;
    return parsed;
}

std::vector<uint8_t> dosattrib_text(uint32_t attributes) {
    // Lower-case hex behind "0x", as Wine writes it.
    char text[16] = {'0', 'x'};
    char* const end = std::to_chars(text + 2, text + sizeof text, attributes, 16).ptr;
    return std::vector<uint8_t>(text, end);
}

std::vector<uint8_t> dosattrib_with_attributes(std::span<const uint8_t> old_value,
                                               const DosattribValue& parsed, uint32_t attributes) {
    if (parsed.form == DosattribValue::Form::Text) {
        // A text that ended in a NUL keeps it: its writer reads it so.
        std::vector<uint8_t> text = dosattrib_text(attributes);
        if (!old_value.empty() && old_value.back() == 0) text.push_back(0);
        return text;
    }

    const size_t old_nul = text_end(old_value);
    const size_t old_version_offset = align(old_nul + 1, 2);
    const size_t old_fields_offset = align(old_version_offset + 4, 4);
    const std::span<const uint8_t> old_text = old_value.subspan(0, old_nul);

    std::vector<uint8_t> out;
    if (old_nul > 0 && parse_hex_text(old_text)) out = dosattrib_text(attributes);
    else out.assign(old_text.begin(), old_text.end());
    out.push_back(0);
    out.resize(align(out.size(), 2), 0);
    out.insert(out.end(), old_value.begin() + old_version_offset, old_value.begin() + old_version_offset + 4);
    out.resize(align(out.size(), 4), 0);
    const size_t new_fields_offset = out.size();
    out.insert(out.end(), old_value.begin() + old_fields_offset, old_value.end());
    if (has_valid_fields(parsed.version))
        write32(out, new_fields_offset, read32(old_value, old_fields_offset) | attribute_word_valid);
    write32(out, new_fields_offset + (parsed.attribute_offset - old_fields_offset), attributes);
    return out;
}

}  // namespace pc::dos
