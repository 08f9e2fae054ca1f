#include "pc/dos/alias_numbers.hpp"

#include <vector>

namespace pc::dos {

namespace {

std::string group_name(std::string_view prefix, std::string_view extension) {
    std::string name(prefix);
    name += '.';
    name += extension;
    return name;
}

uint32_t group_of(AliasNumbers& numbers, std::string_view prefix, std::string_view extension) {
    return numbers.groups.try_emplace(group_name(prefix, extension), uint32_t(numbers.groups.size()))
        .first->second;
}

// Numbers stay below 2^20, so a group and a number share one key.
uint64_t key_of(uint32_t group, uint32_t number) { return (uint64_t(group) << 20) | number; }

std::string_view without_blanks_behind(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The lowest number from `number` up that is not taken in `group`.
uint32_t lowest_free(AliasNumbers& numbers, uint32_t group, uint32_t number) {
    std::vector<std::unordered_map<uint64_t, uint32_t>::iterator> walked;
    for (auto at = numbers.next_untried.find(key_of(group, number)); at != numbers.next_untried.end();
         at = numbers.next_untried.find(key_of(group, number))) {
        walked.push_back(at);
        number = at->second;
    }
    for (const auto& at : walked) at->second = number;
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
    const uint32_t group = group_of(numbers, name.substr(0, tilde), extension);
    numbers.next_untried.try_emplace(key_of(group, number), number + 1);
}

std::optional<uint32_t> take_alias_number(AliasNumbers& numbers, std::string_view prefix,
                                          std::string_view extension, uint32_t from, uint32_t limit) {
    const uint32_t group = group_of(numbers, prefix, extension);
    const uint32_t number = lowest_free(numbers, group, from);
    if (number >= limit || number > highest_alias_number) return std::nullopt;
    numbers.next_untried.emplace(key_of(group, number), number + 1);
    return number;
}

}  // namespace pc::dos
