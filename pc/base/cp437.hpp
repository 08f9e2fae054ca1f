#pragma once
// The PC's character set as the terminal shows it: each of the 256 codes
// has one glyph, given as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The UTF-8 glyph of a code page 437 byte (0x41 -> "A", 0xB0 -> "░").
std::string_view cp437_glyph(uint8_t code);
// An ASCII character that stands for it where a glyph cannot be shown
// (0x82 "é" -> 'e', 0xB0 "░" -> '.').
char cp437_ascii_stand_in(uint8_t code);

// Turns UTF-8 text of code page 437 glyphs back into bytes; printable
// ASCII stands for itself. Empty when a character has no code.
std::optional<std::string> cp437_from_utf8(std::string_view text);

}  // namespace pc
