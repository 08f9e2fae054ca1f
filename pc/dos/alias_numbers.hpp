#pragma once
// Which "~N" numbers are taken, per alias prefix and extension, in one
// directory: the lowest free number is found in near-constant time
// however many names share a prefix, so a directory of any size gets its
// aliases in O(n log n).
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace pc::dos {

// One number of one prefix and extension. The prefix (at most 6
// characters) and the extension (at most 3) are packed 6 bits a
// character into `group`.
struct AliasKey {
    uint64_t group = 0;
    uint32_t number = 0;
    bool operator==(const AliasKey&) const = default;
};

struct AliasKeyHash {
    size_t operator()(const AliasKey& key) const {
        // The group spread over the whole word; the numbers of one group
        // stay next to each other, as they are walked.
        return size_t(key.group * 0x9E3779B97F4A7C15ull + key.number);
    }
};

struct AliasNumbers {
    // Every taken number -> a number above it from which to look for a
    // free one (the taken numbers form chains that are shortened as they
    // are walked).
    std::unordered_map<AliasKey, uint32_t, AliasKeyHash> next_untried;
};

// The highest number an alias can carry ("X~999999").
constexpr uint32_t highest_alias_number = 999999;

// Records an 11-byte name (NAME blank-padded to 8, EXT to 3) as taken:
// one of the form PREFIX~N.EXT blocks number N for that prefix and
// extension; any other name cannot be an alias and is left out.
void mark_alias_taken(AliasNumbers& numbers, std::string_view eleven_bytes);

// Takes the lowest number from `from` up to below `limit` that is free for
// `prefix` (1 to 6 characters) and `extension` (0 to 3), or none.
std::optional<uint32_t> take_alias_number(AliasNumbers& numbers, std::string_view prefix,
                                          std::string_view extension, uint32_t from, uint32_t limit);

}  // namespace pc::dos
