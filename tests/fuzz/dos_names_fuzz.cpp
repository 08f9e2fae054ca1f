// Any bytes as the host names of one directory (split at "/" and NUL, the
// bytes a host name cannot hold) and as search specifications: every entry
// gets a valid 8.3 name, unique in its directory; a plain name keeps its
// own; patterns made from a name by DOS's wildcard rules match it, and
// their variants with a character changed, missing or added do not; a
// name the file system keeps is its entry's; never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/dos/dos_names.hpp"
#include "pc/dos/search_pattern.hpp"

using pc::dos::ShortName;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The pattern DOS keeps for a component: eleven bytes, upper case, no "*"
// or "." left.
void check_pattern_form(const std::string& component) {
    const ShortName pattern = pc::dos::search_pattern(component);
    for (const char c : pattern) check(c != '*' && c != '.' && !(c >= 'a' && c <= 'z'));
}

// ---- patterns made from a name, with the answer DOS's rules give -------------
// A field of the pattern (name or extension) written from the same field of
// a short name: kept characters, some as "?" or in small letters; then a
// "*", "?" over the blanks behind the name, or characters past the field,
// all of which still match. `exact`: the field as long as the name's, with
// none of those, so that one character more or less no longer matches.
struct FieldPattern {
    std::string text;
    bool exact = false;
};

FieldPattern field_pattern(const std::string& field, size_t width, std::minstd_rand& random) {
    FieldPattern pattern;
    const bool star = random() % 3 == 0;
    const size_t kept = star ? random() % (field.size() + 1) : field.size();
    for (size_t i = 0; i < kept; ++i) {
        char c = field[i];
        if (random() % 4 == 0) c = '?';
        else if (c >= 'A' && c <= 'Z' && random() % 3 == 0) c = char(c - 'A' + 'a');
        pattern.text += c;
    }
    if (star) {
        pattern.text += random() % 2 ? "*" : "*Q9";  // behind a "*" nothing counts
    } else if (field.size() < width && random() % 3 == 0) {
        pattern.text += std::string(1 + random() % (width - field.size()), '?');  // "?" matches a blank
    } else if (field.size() == width && random() % 3 == 0) {
        pattern.text += "Q9";  // past the field: ignored
    } else {
        pattern.exact = true;
    }
    return pattern;
}

std::string component_of(const FieldPattern& name, const FieldPattern& extension, bool dot) {
    return name.text + (dot || !extension.text.empty() ? "." + extension.text : "");
}

// One pattern that must match `name` and the variants of it that must not.
void check_patterns_made_from(const ShortName& name, std::minstd_rand& random) {
    const std::string shown = pc::dos::display_name(name);
    const size_t dot = shown.find('.');
    const std::string fields[2] = {shown.substr(0, dot), dot == std::string::npos ? "" : shown.substr(dot + 1)};
    const size_t widths[2] = {8, 3};
    FieldPattern patterns[2] = {field_pattern(fields[0], 8, random), field_pattern(fields[1], 3, random)};
    const bool dot_written = random() % 2;
    const auto matches = [&](const FieldPattern (&p)[2]) {
        const std::string component = component_of(p[0], p[1], dot_written);
        check_pattern_form(component);
        return pc::dos::pattern_matches(pc::dos::search_pattern(component), name);
    };
    check(matches(patterns));

    const size_t f = random() % 2;
    // A kept character changed to another one: no match.
    for (size_t i = 0; i < patterns[f].text.size() && i < widths[f]; ++i) {
        const char c = patterns[f].text[i];
        if (c == '*') break;  // what follows it is not compared
        if (c == '?') continue;
        FieldPattern changed[2] = {patterns[0], patterns[1]};
        changed[f].text[i] = fields[f][i] == 'Q' ? 'Z' : 'Q';
        check(!matches(changed));
        break;
    }
    if (!patterns[f].exact) return;
    // One character less: the name's last one meets a blank.
    if (!patterns[f].text.empty()) {
        FieldPattern shorter[2] = {patterns[0], patterns[1]};
        shorter[f].text.pop_back();
        check(!matches(shorter));
    }
    // One character more: a blank of the name meets it.
    if (fields[f].size() < widths[f]) {
        FieldPattern longer[2] = {patterns[0], patterns[1]};
        longer[f].text += 'Q';
        check(!matches(longer));
    }
}

// Every entry named, validly and once, plain names kept where free.
void check_names(const std::vector<std::string>& host_names, const std::vector<std::optional<ShortName>>& names,
                 const pc::dos::EarlierNames& earlier) {
    check(names.size() == host_names.size());
    std::set<ShortName> seen;
    std::set<std::string> plain_taken;
    for (const auto& kept : earlier.kept)
        if (kept) plain_taken.insert(pc::dos::display_name(*kept));
    for (size_t i = 0; i < names.size(); ++i) {
        check(names[i].has_value());
        const ShortName& name = *names[i];
        check(seen.insert(name).second);
        const std::string shown = pc::dos::display_name(name);
        check(pc::dos::is_plain_short_name(shown) && upper(shown) == shown);
        const std::optional<ShortName> again = pc::dos::short_name_from_text(shown);
        check(again && *again == name);
        if (i < earlier.kept.size() && earlier.kept[i]) {
            check(name == *earlier.kept[i]);  // a name given before stays
            continue;
        }
        const std::string& host = host_names[i];
        const bool own = pc::dos::is_plain_short_name(host) && shown == upper(host);
        if (pc::dos::is_plain_short_name(host) && plain_taken.insert(upper(host)).second) check(own);
        if (!own) check(!earlier.retired.count(std::string(name.begin(), name.end())));
    }
}

// The directory read again after some entries went ("-" before the name)
// and others came ("+").
void check_second_reading(const std::vector<std::string>& tokens) {
    std::set<std::string> first_set, second_set;
    for (const std::string& token : tokens) {
        if (token[0] != '+') first_set.insert(token);
        if (token[0] != '-') second_set.insert(token);
    }
    const std::vector<std::string> first(first_set.begin(), first_set.end());
    const std::vector<std::string> second(second_set.begin(), second_set.end());
    const auto first_names = pc::dos::assign_short_names(first);

    pc::dos::EarlierNames earlier;
    earlier.kept.resize(second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        const auto at = std::lower_bound(second.begin(), second.end(), first[i]);
        if (at != second.end() && *at == first[i]) earlier.kept[size_t(at - second.begin())] = first_names[i];
        else if (first_names[i]) earlier.retired.insert(std::string(first_names[i]->begin(), first_names[i]->end()));
    }
    check_names(second, pc::dos::assign_short_names(second, earlier), earlier);
}

// Where the file system keeps names of its own, some entries are given
// another entry's name as theirs (as FAT and NTFS may, and a damaged
// volume twice): the first to claim a usable one gets it, and every entry
// still gets a valid name of its own.
void check_names_on_disk(const std::vector<std::string>& host_names) {
    std::vector<std::optional<ShortName>> on_disk(host_names.size());
    for (size_t i = 0; i < host_names.size(); i += 3)
        on_disk[i] = pc::dos::short_name_on_disk(host_names[(i * 7 + 1) % host_names.size()]);
    const auto names = pc::dos::assign_short_names(host_names, {}, on_disk);
    check(names.size() == host_names.size());
    std::set<ShortName> seen, claimed;
    for (size_t i = 0; i < names.size(); ++i) {
        check(names[i].has_value());
        check(seen.insert(*names[i]).second);
        const std::string shown = pc::dos::display_name(*names[i]);
        check(pc::dos::is_plain_short_name(shown) && upper(shown) == shown);
        if (on_disk[i] && claimed.insert(*on_disk[i]).second) check(*names[i] == *on_disk[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host names of a directory: distinct, non-empty, in byte order.
    std::set<std::string> distinct;
    std::vector<std::string> tokens;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '/' || data[i] == '\0') {
            if (!current.empty() && current != "." && current != "..") {
                distinct.insert(current);
                tokens.push_back(current);
            }
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    check_second_reading(tokens);
    const std::vector<std::string> host_names(distinct.begin(), distinct.end());
    check_names_on_disk(host_names);
    const std::vector<std::optional<ShortName>> names = pc::dos::assign_short_names(host_names);
    check(names.size() == host_names.size());

    std::set<ShortName> seen;
    std::set<std::string> plain_taken;
    std::vector<ShortName> given;
    for (size_t i = 0; i < names.size(); ++i) {
        check(names[i].has_value());  // far fewer names than aliases
        const ShortName& name = *names[i];
        check(seen.insert(name).second);  // unique in its directory
        given.push_back(name);

        // A valid 8.3 name, shown and read back as itself.
        const std::string shown = pc::dos::display_name(name);
        check(!shown.empty() && shown.size() <= 12);
        check(pc::dos::is_plain_short_name(shown));
        check(upper(shown) == shown);
        const std::optional<ShortName> again = pc::dos::short_name_from_text(shown);
        check(again && *again == name);
        check(pc::dos::pattern_matches(pc::dos::search_pattern(shown), name));

        // The first of the names equal once upper-cased keeps its own.
        const std::string& host = host_names[i];
        if (pc::dos::is_plain_short_name(host) && plain_taken.insert(upper(host)).second)
            check(shown == upper(host));
        if (!pc::dos::is_plain_short_name(host)) check(shown.find('~') != std::string::npos);
    }
    for (const ShortName& name : given) check(pc::dos::pattern_matches(pc::dos::search_pattern("*.*"), name));
    for (size_t i = 0; i < host_names.size() && i < 16; ++i) check_pattern_form(host_names[i]);

    // The recipes for the patterns come from the input too.
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    std::minstd_rand random(seed);
    for (size_t i = 0; i < given.size() && i < 16; ++i)
        for (int round = 0; round < 4; ++round) check_patterns_made_from(given[i], random);
    return 0;
}
