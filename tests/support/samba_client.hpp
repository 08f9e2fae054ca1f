#pragma once
// What a Samba client sees of the share's files, through smbclient: the
// server's attribute words, and the word that sets a combination.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/samba_server.hpp"

namespace q7test {

// What Samba answers for a file with none of the attributes.
inline constexpr int samba_normal = 0x80;

// smbclient's setmode word for exactly this combination: "+ra-hs".
inline std::string setmode_word(int bits) {
    std::string on, off;
    for (const Letter& l : letters) ((bits & l.bit) ? on : off) += char(l.letter - 'A' + 'a');
    return (on.empty() ? "" : "+" + on) + (off.empty() ? "" : "-" + off);
}

// What Samba says each file's attributes are (the word in allinfo); -1
// for a file it showed none for.
inline std::map<std::string, int> samba_attributes(const SambaServer& samba, const std::vector<std::string>& names) {
    std::string commands;
    for (const std::string& name : names) commands += "allinfo " + name + ";";
    const auto run = samba.client(commands);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::vector<int> words = allinfo_attributes(run.output);
    EXPECT_EQ(words.size(), names.size()) << run.output;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < names.size(); ++i) seen[names[i]] = i < words.size() ? words[i] : -1;
    return seen;
}

// The smbclient commands that put a file of every combination on the
// share from `local_file`, each named `file_for(bits)` and given exactly
// its combination.
inline std::string put_every_combination(const std::string& local_file) {
    std::string commands;
    for (const int bits : every_combination())
        commands += "put " + local_file + " " + file_for(bits) + ";setmode " + file_for(bits) + " " +
                    setmode_word(bits) + ";";
    return commands;
}

// Their names, in the same order.
inline std::vector<std::string> every_combination_file() {
    std::vector<std::string> names;
    for (const int bits : every_combination()) names.push_back(file_for(bits));
    return names;
}

}  // namespace q7test
