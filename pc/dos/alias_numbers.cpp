#include "pc/dos/alias_numbers.hpp"

#include <vector>

namespace pc::dos {

namespace {

// The characters an alias is made of; each packs as its place here, plus
// one (0 is "no character").
constexpr std::string_view alias_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
static_assert(alias_alphabet.size() < 64);

// Empty when the prefix or extension is too long or holds a character no
// alias can hold; such a name can be no alias's.
std::optional<uint64_t> group_of(std::string_view prefix, std::string_view extension) {
    if (prefix.size() > 6 || extension.size() > 3) return std::nullopt;
    uint64_t group = 0;
    for (size_t i = 0; i < 9; ++i) {
        const std::string_view part = i < 6 ? prefix : extension;
        const size_t at = i < 6 ? i : i - 6;
        uint64_t code = 0;
        if (at < part.size()) {
            const size_t place = alias_alphabet.find(part[at]);
            if (place == std::string_view::npos) return std::nullopt;
            code = place + 1;
        }
        group = group << 6 | code;
    }
    return group;
}

std::string_view without_blanks_behind(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The lowest number from `number` up that is not taken in `group`.
uint32_t lowest_free(AliasNumbers& numbers, uint64_t group, uint32_t number) {
    auto at = numbers.next_untried.find({group, number});
    if (at == numbers.next_untried.end()) return number;
    std::vector<decltype(at)> walked;
    for (; at != numbers.next_untried.end(); at = numbers.next_untried.find({group, number})) {
        walked.push_back(at);
        number = at->second;
    }
    for (const auto& step : walked) step->second = number;
    return number;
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
