#pragma once
// The value of the user.DOSATTRIB extended attribute, read as Samba reads
// it and written back in the form it was found in: a hex text (Wine's
// "0x22", with or without a NUL; Samba takes it as C's "%x" conversion
// does, so blanks before it, a missing "0x" and leading zeros are fine),
// or Samba's binary record, versions 1 to 5 (a text with its NUL, the
// version twice, then the version's fields, among them the 32-bit
// attribute word).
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
    uint16_t version = 0;       // Binary: 1 to 5
};

// Empty when the value is in no form Samba reads.
std::optional<DosattribValue> parse_dosattrib(std::span<const uint8_t> value);

// The text form: "0x" and lower-case hex digits, no NUL.
std::vector<uint8_t> dosattrib_text(uint32_t attributes);

// `old_value`, parsed as `parsed`, with its attribute word replaced. A text
// is written anew in the text form, with a NUL where it ended in one. A
// binary record keeps every other field (versions 3 to 5 mark the word
// valid); its leading text follows the new word where it was a hex text,
// stays empty where it was empty and stays as it was otherwise, and the
// fields behind it move with it so that their alignment stays as the format
// wants.
std::vector<uint8_t> dosattrib_with_attributes(std::span<const uint8_t> old_value,
                                               const DosattribValue& parsed, uint32_t attributes);

}  // namespace pc::dos
