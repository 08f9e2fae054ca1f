#pragma once
// The 11-byte pattern of a file search and how DOS compares it with the
// 11-byte short names of a directory.
#include <string_view>

#include "pc/dos/dos_names.hpp"

namespace pc::dos {

// The last component of a search specification as DOS keeps it: upper
// case, "*" filling the rest of its 8- or 3-byte field with "?",
// characters past a field ignored, a trailing dot giving a blank
// extension, blanks in the rest.
ShortName search_pattern(std::string_view component);

// Byte for byte; "?" matches any byte, blanks included.
bool pattern_matches(const ShortName& pattern, const ShortName& name);

bool has_wildcards(std::string_view text);

// "A.TXT.BAK": no DOS name has two dots, so such a name matches nothing.
bool has_second_dot(std::string_view text);

}  // namespace pc::dos
