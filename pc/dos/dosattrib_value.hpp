#pragma once
// The value of the user.DOSATTRIB extended attribute, in the forms that
// Wine and Samba write: a hex text ("0x22", with or without a NUL), or
// Samba's binary record (a hex text with its NUL, the version twice, then
// the version's fields, among them the 32-bit attribute word).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pc::dos {

struct DosattribValue {
    enum class Form { Text, Binary };
    Form form = Form::Text;
    uint32_t attributes = 0;    // the file attribute word (0x01 R ... 0x20 A, higher bits kept)
    size_t attribute_offset = 0;  // Binary: where the attribute word lies in the value
    uint16_t version = 0;       // Binary: 3, 4 or 5
};

// Empty when the value is in no form this machine understands.
std::optional<DosattribValue> parse_dosattrib(std::span<const uint8_t> value);

// The text form: "0x" and lower-case hex digits, no NUL.
std::vector<uint8_t> dosattrib_text(uint32_t attributes);

// `old_value`, parsed as `parsed`, with its attribute word replaced. A
// binary value keeps every other field; its leading hex text follows the
// new word (unless it was empty), and the fields behind it move with it so
// that their alignment stays as the format wants.
std::vector<uint8_t> dosattrib_with_attributes(std::span<const uint8_t> old_value,
                                               const DosattribValue& parsed, uint32_t attributes);

}  // namespace pc::dos
