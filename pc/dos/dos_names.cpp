#include "pc/dos/dos_names.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "pc/dos/alias_numbers.hpp"

namespace pc::dos {

namespace {

constexpr std::string_view short_name_specials = "!#$%&'()-@^_`{}~";

constexpr char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Every byte's answer, looked up once per character of every name read.
constexpr std::array<bool, 256> short_name_characters = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char u = upper_ascii(char(byte));
        table[size_t(byte)] = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                              short_name_specials.find(u) != std::string_view::npos;
    }
    return table;
}();

bool is_short_name_character(char c) { return short_name_characters[static_cast<unsigned char>(c)]; }


ShortName blank_name() {
    ShortName name;
    name.fill(' ');
    return name;
}

// One host name turned into the characters an alias may hold: ASCII
// letters upper-cased, blanks dropped, a whole UTF-8 sequence (or a stray
// byte of one) and every character DOS forbids as one "_". Dots are kept
// for the caller to split at.
std::string alias_characters(std::string_view host_name) {
    // Never longer than the name: written in place, cut to length once.
    std::string out(host_name.size(), '\0');
    size_t length = 0;
    int continuation_left = 0;
    for (const char c : host_name) {
        const auto byte = static_cast<unsigned char>(c);
        if (continuation_left > 0 && (byte & 0xC0) == 0x80) {
            --continuation_left;
            continue;
        }
        continuation_left = 0;
        if (byte >= 0x80) {
            if ((byte & 0xE0) == 0xC0) continuation_left = 1;
            else if ((byte & 0xF0) == 0xE0) continuation_left = 2;
            else if ((byte & 0xF8) == 0xF0) continuation_left = 3;
            out[length++] = '_';
        } else if (c == ' ') {
            // blanks are left out of short names
        } else if (c == '.') {
            out[length++] = '.';
        } else if (is_short_name_character(c)) {
            out[length++] = upper_ascii(c);
        } else {
            out[length++] = '_';
        }
    }
    out.resize(length);
    return out;
}

struct AliasBasis {
    std::string name;       // up to 8 characters, never empty
    std::string extension;  // up to 3 characters
};

AliasBasis alias_basis(std::string_view host_name) {
    const std::string chars = alias_characters(host_name);
    std::string_view kept(chars);
    kept.remove_prefix(std::min(kept.find_first_not_of('.'), kept.size()));
    AliasBasis basis;
    const size_t last_dot = kept.rfind('.');
    const std::string_view name_part = kept.substr(0, last_dot);
    if (last_dot != std::string_view::npos) basis.extension = kept.substr(last_dot + 1, 3);
    char name[8];
    size_t length = 0;
    for (const char c : name_part) {
        if (c != '.' && length < sizeof name) name[length++] = c;
    }
    if (length == 0) name[length++] = '_';
    basis.name.assign(name, length);
    return basis;
}

ShortName make_short_name(std::string_view name, std::string_view extension) {
    ShortName out = blank_name();
    for (size_t i = 0; i < name.size() && i < 8; ++i) out[i] = name[i];
    for (size_t i = 0; i < extension.size() && i < 3; ++i) out[8 + i] = extension[i];
    return out;
}

// The alias with the lowest free number: "~1" to "~9" behind up to six
// characters of the basis, "~10" to "~99" behind up to five, and so on,
// looked for from the range that starts at `first` (1, 10, 100, ...) on.
// `first` becomes the range it was found in: a range with no number free
// stays so, for the names of the same basis that follow.
std::optional<ShortName> take_alias(AliasNumbers& numbers, const AliasBasis& basis, uint32_t& first) {
    size_t digits = 1;
    for (uint32_t start = 10; start <= first; start *= 10) ++digits;
    for (uint32_t limit = first * 10; first <= highest_alias_number; first = limit, limit *= 10, ++digits) {
        const std::string_view prefix = std::string_view(basis.name).substr(0, 8 - 1 - digits);
        const auto number = take_alias_number(numbers, prefix, basis.extension, first, limit);
        if (!number) continue;
        ShortName alias = make_short_name(prefix, basis.extension);
        alias[prefix.size()] = '~';
        for (size_t place = prefix.size() + digits, rest = *number; place > prefix.size(); --place, rest /= 10)
            alias[place] = char('0' + rest % 10);
        return alias;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The name itself when it is plain (below), as one look.
std::optional<ShortName> plain_short_name(std::string_view host_name) {
    std::optional<ShortName> name = short_name_from_text(host_name);
    if (!name || host_name.back() == '.' || is_device_name(host_name)) return std::nullopt;
    return name;
}

}  // namespace

bool is_plain_short_name(std::string_view host_name) { return plain_short_name(host_name).has_value(); }

bool is_device_name(std::string_view text) {
    static constexpr std::string_view devices[] = {"NUL",  "CON",  "AUX",  "PRN",  "CLOCK$", "COM1",
                                                   "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    const std::string_view name = text.substr(0, text.find('.'));
    for (const std::string_view device : devices) {
        if (name.size() != device.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = upper_ascii(name[i]) == device[i];
        if (same) return true;
    }
    return false;
}

std::optional<ShortName> short_name_from_text(std::string_view text) {
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    const size_t dot = text.find('.');
    const std::string_view name = text.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (name.empty() || name.size() > 8 || extension.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
    for (const char c : name)
        if (!is_short_name_character(c)) return std::nullopt;
    for (const char c : extension)
        if (!is_short_name_character(c)) return std::nullopt;
    ShortName out = blank_name();
    for (size_t i = 0; i < name.size(); ++i) out[i] = upper_ascii(name[i]);
    for (size_t i = 0; i < extension.size(); ++i) out[8 + i] = upper_ascii(extension[i]);
    return out;
}

size_t ShortNameHash::operator()(const ShortName& name) const {
    // The 11 bytes as two words, mixed.
    uint64_t low = 0, high = 0;
    std::memcpy(&low, name.data(), 8);
    std::memcpy(&high, name.data() + 8, 3);
    const uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return size_t(mixed ^ (mixed >> 31));
}

size_t display_name_into(const ShortName& name, std::span<char, 12> out) {
    size_t length = 0;
    for (size_t i = 0; i < 8 && name[i] != ' '; ++i) out[length++] = name[i];
    if (name[8] != ' ') {
        out[length++] = '.';
        for (size_t i = 8; i < 11 && name[i] != ' '; ++i) out[length++] = name[i];
    }
    return length;
}

std::string display_name(const ShortName& name) {
    // Made in place, then copied once.
    std::array<char, 12> out;
    return std::string(out.data(), display_name_into(name, out));
}

std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names) {
    return assign_short_names(host_names, EarlierNames{});
}

std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names,
                                                         const EarlierNames& earlier) {
    return assign_short_names(host_names, earlier, {});
}

std::optional<ShortName> short_name_on_disk(std::string_view text) {
    if (text.empty() || text.back() == '.' || is_device_name(text)) return std::nullopt;
    return short_name_from_text(text);
}

std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names,
                                                         const EarlierNames& earlier,
                                                         const std::vector<std::optional<ShortName>>& on_disk) {
    std::vector<std::optional<ShortName>> names(host_names.size());
    std::unordered_set<ShortName, ShortNameHash> taken;
    taken.reserve(host_names.size());

    // The file system's own names first: no other rule may give one of
    // them to another entry.
    for (size_t i = 0; i < host_names.size() && i < on_disk.size(); ++i) {
        if (on_disk[i] && taken.insert(*on_disk[i]).second) names[i] = on_disk[i];
    }

    // Names given before stay.
    for (size_t i = 0; i < host_names.size() && i < earlier.kept.size(); ++i) {
        if (names[i] || !earlier.kept[i] || !taken.insert(*earlier.kept[i]).second) continue;
        names[i] = earlier.kept[i];
    }

    // Plain names next, so that no alias can take a name a file has as
    // its own.
    for (size_t i = 0; i < host_names.size(); ++i) {
        if (names[i]) continue;
        const std::optional<ShortName> name = plain_short_name(host_names[i]);
        if (name && taken.insert(*name).second) names[i] = name;
    }

    // Then aliases, in the given order: each gets the lowest number whose
    // alias is free.
    AliasNumbers numbers;
    numbers.next_untried.reserve(host_names.size() + earlier.retired.size());
    for (const ShortName& key : taken) mark_alias_taken(numbers, std::string_view(key.data(), key.size()));
    for (const std::string& key : earlier.retired) mark_alias_taken(numbers, key);
    // Names of one basis mostly come one after another (the order is the
    // host names'): each starts where the one before found room.
    AliasBasis last_basis;
    uint32_t first_with_room = 1;
    for (size_t i = 0; i < host_names.size(); ++i) {
        if (names[i]) continue;
        AliasBasis basis = alias_basis(host_names[i]);
        if (basis.name != last_basis.name || basis.extension != last_basis.extension) first_with_room = 1;
        names[i] = take_alias(numbers, basis, first_with_room);
        last_basis = std::move(basis);
    }
    return names;
}

}  // namespace pc::dos
