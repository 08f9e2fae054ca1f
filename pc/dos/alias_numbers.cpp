#include "pc/dos/alias_numbers.hpp"

#include <array>

namespace pc::dos {

namespace {

// The characters an alias is made of; each packs as its place here, plus
// one (0 is "no character").
constexpr std::string_view alias_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
static_assert(alias_alphabet.size() < 64);

// Every byte's code, looked up for each character of every alias tried:
// 0 for a byte no alias holds.
constexpr std::array<uint8_t, 256> alias_codes = [] {
    std::array<uint8_t, 256> codes{};
    for (size_t place = 0; place < alias_alphabet.size(); ++place)
        codes[static_cast<unsigned char>(alias_alphabet[place])] = uint8_t(place + 1);
    return codes;
}();

// Packs up to `width` characters, 6 bits each, behind `group`; false when
// one of them can be in no alias.
bool pack_codes(uint64_t& group, std::string_view part, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        uint64_t code = 0;
        if (i < part.size()) {
            code = alias_codes[static_cast<unsigned char>(part[i])];
            if (code == 0) return false;
        }
        group = group << 6 | code;
    }
    return true;
}

// Empty when the prefix or extension is too long or holds a character no
// alias can hold; such a name can be no alias's.
std::optional<uint64_t> group_of(std::string_view prefix, std::string_view extension) {
    if (prefix.size() > 6 || extension.size() > 3) return std::nullopt;
    uint64_t group = 0;
    if (!pack_codes(group, prefix, 6) || !pack_codes(group, extension, 3)) return std::nullopt;
    return group;
}

std::string_view without_blanks_behind(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The lowest number from `number` up that is not taken in `group`: the
// chain walked once to its end, then again to point each step there.
uint32_t lowest_free(AliasNumbers& numbers, uint64_t group, uint32_t number) {
    auto at = numbers.next_untried.find({group, number});
    if (at == numbers.next_untried.end()) return number;
    const auto first = at;
    uint32_t free = number;
    for (; at != numbers.next_untried.end(); at = numbers.next_untried.find({group, free})) free = at->second;
    for (at = first; at != numbers.next_untried.end() && at->second != free;) {
        const uint32_t next = at->second;
        at->second = free;
        at = numbers.next_untried.find({group, next});
    }
    return free;
}

}  // namespace

void mark_alias_taken(AliasNumbers& numbers, std::string_view eleven_bytes) {
    if (eleven_bytes.size() != 11) return;
    const std::string_view name = without_blanks_behind(eleven_bytes.substr(0, 8));
    const std::string_view extension = without_blanks_behind(eleven_bytes.substr(8));
    const size_t tilde = name.rfind('~');
    if (tilde == std::string_view::npos || tilde == 0) return;
    const std::string_view digits = name.substr(tilde + 1);
    // An alias's number has no leading zero.
    if (digits.empty() || digits.front() == '0') return;
    uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return;
        number = number * 10 + uint32_t(c - '0');
    }
    if (const auto group = group_of(name.substr(0, tilde), extension))
        numbers.next_untried.try_emplace({*group, number}, number + 1);
}

std::optional<uint32_t> take_alias_number(AliasNumbers& numbers, std::string_view prefix,
                                          std::string_view extension, uint32_t from, uint32_t limit) {
    const auto group = group_of(prefix, extension);
    if (!group) return std::nullopt;
    const uint32_t number = lowest_free(numbers, *group, from);
    if (number >= limit || number > highest_alias_number) return std::nullopt;
    numbers.next_untried.try_emplace({*group, number}, number + 1);
    return number;
}

}  // namespace pc::dos
