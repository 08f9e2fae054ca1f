#pragma once
// The PC's character set in the user's terminal's own: each code's glyph
// as UTF-8 under a UTF-8 locale; under any other, in the locale's
// character set where it has the glyph, else as an ASCII stand-in
// (pc/base/cp437.hpp). The locale is the one the environment names
// (LC_ALL, LC_CTYPE, LANG), read without changing the program's own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::terminal {

class TerminalGlyphs {
public:
    // For the environment's locale; one not installed counts as "C".
    static TerminalGlyphs for_environment();
    // For a character set by its name ("UTF-8", "ISO-8859-1").
    explicit TerminalGlyphs(const char* character_set);

    std::string_view glyph(uint8_t code) const;

private:
    bool utf8_ = true;
    std::array<std::string, 256> converted_;  // when not UTF-8
};

}  // namespace pc::terminal
