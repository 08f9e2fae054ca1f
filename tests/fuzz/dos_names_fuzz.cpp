// Any bytes as the host names of one directory (split at "/" and NUL, the
// bytes a host name cannot hold) and as search specifications: every entry
// gets a valid 8.3 name, unique in its directory; a plain name keeps its
// own; patterns match as DOS compares them; never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

void check_pattern(const std::string& component, const std::vector<ShortName>& names) {
    const ShortName pattern = pc::dos::search_pattern(component);
    for (const char c : pattern) check(c != '*' && c != '.' && !(c >= 'a' && c <= 'z'));
    for (const ShortName& name : names) {
        bool expected = true;
        for (size_t i = 0; i < 11; ++i) expected = expected && (pattern[i] == '?' || pattern[i] == name[i]);
        check(pc::dos::pattern_matches(pattern, name) == expected);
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
    check_pattern("*.*", given);
    for (const ShortName& name : given) check(pc::dos::pattern_matches(pc::dos::search_pattern("*.*"), name));
    for (size_t i = 0; i < host_names.size() && i < 16; ++i) check_pattern(host_names[i], given);
    return 0;
}
