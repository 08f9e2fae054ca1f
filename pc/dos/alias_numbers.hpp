#pragma once
// Which "~N" numbers are taken, per alias prefix and extension, in one
// directory: the lowest free number is found in near-constant time
// however many names share a prefix, so a directory of any size gets its
// aliases in O(n log n).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pc::dos {

struct AliasNumbers {
    // "PREFIX.EXT" -> a small number for the keys below.
    std::unordered_map<std::string, uint32_t> groups;
    // (group, N) of every taken number -> a number above N from which to
    // look for a free one (the taken numbers form chains that are
    // shortened as they are walked).
    std::unordered_map<uint64_t, uint32_t> next_untried;
};

// The highest number an alias can carry ("X~999999").
constexpr uint32_t highest_alias_number = 999999;

// Records an 11-byte name (NAME blank-padded to 8, EXT to 3) as taken:
// one of the form PREFIX~N.EXT blocks number N for that prefix and
// extension; any other name cannot be an alias and is left out.
void mark_alias_taken(AliasNumbers& numbers, std::string_view eleven_bytes);

// Takes the lowest number from `from` up to below `limit` that is free for
// `prefix` and `extension`, or none.
std::optional<uint32_t> take_alias_number(AliasNumbers& numbers, std::string_view prefix,
                                          std::string_view extension, uint32_t from, uint32_t limit);

}  // namespace pc::dos
