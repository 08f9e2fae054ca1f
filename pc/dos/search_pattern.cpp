/*
 * Turns the last part of a file specification into an 11-byte pattern, name in bytes 0 to 7 and
 * extension in 8 to 10, and compares it with short names position by position.
 */
#include "pc/dos/search_pattern.hpp"

#include <algorithm>

namespace pc::dos {

namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Fills field [first, first + width) from text[i], up to a dot or the end;
// returns the index after what was taken.
size_t fill_field(ShortName& pattern, size_t first, size_t width, std::string_view text, size_t i) {
    size_t used = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] == '*') {
            // Characters after the star find the field full and are dropped: "A*B.C" gives A and
            // seven "?", then C and two blanks.
            for (; used < width; ++used) pattern[first + used] = '?';
        } else if (used < width) {
            pattern[first + used++] = upper_ascii(text[i]);
        }
    }
    return i;
}

}  // namespace

ShortName search_pattern(std::string_view component) {
    ShortName pattern;
    pattern.fill(' ');
    size_t i = fill_field(pattern, 0, 8, component, 0);
    // This stops at a second dot, so "A.TXT.BAK" gives the same pattern as "A.TXT"; has_second_dot
    // tells them apart.
    if (i < component.size()) fill_field(pattern, 8, 3, component, i + 1);
    return pattern;
}

bool pattern_matches(const ShortName& pattern, const ShortName& name) {
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

bool has_wildcards(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '*' || c == '?'; });
}

bool has_second_dot(std::string_view text) {
    const size_t dot = text.find('.');
    return dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos;
}

}  // namespace pc::dos
