// Short names of host files, search patterns and how they match.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/dos/dos_names.hpp"
#include "pc/dos/search_pattern.hpp"

using pc::dos::assign_short_names;
using pc::dos::display_name;
using pc::dos::is_plain_short_name;
using pc::dos::pattern_matches;
using pc::dos::search_pattern;
using pc::dos::ShortName;
using pc::dos::short_name_from_text;

namespace {

std::string as_text(const ShortName& name) { return std::string(name.begin(), name.end()); }

// The short names a directory of these host names shows, in the sorted
// order the listing gives them.
std::vector<std::string> shown_names(std::vector<std::string> host_names) {
    std::sort(host_names.begin(), host_names.end());
    std::vector<std::string> shown;
    for (const auto& name : assign_short_names(host_names)) shown.push_back(name ? display_name(*name) : "(none)");
    return shown;
}

}  // namespace

TEST(ShortNames, WhichHostNamesDosShowsAsTheyAre) {
    const struct {
        const char* host_name;
        bool plain;
    } cases[] = {
        {"README.TXT", true},     {"readme.txt", true},    {"A", true},          {"ABCDEFGH.IJK", true},
        {"x.c", true},            {"!#$%&'()", true},      {"-@^_`{}~.~", true}, {"ABCDEFGHI", false},
        {"ABC.DEFG", false},      {"a.b.c", false},        {".profile", false},  {"my file.txt", false},
        {"a+b.txt", false},       {"a[1].txt", false},     {"a;b", false},       {"a,b", false},
        {"a=b", false},           {"caf\xC3\xA9.txt", false}, {"name.", false},  {"", false},
        {".", false},             {"..", false},           {"tab\there", false}, {"a\x7F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_short_name(c.host_name), c.plain) << c.host_name;
}

TEST(ShortNames, TextToElevenBytes) {
    EXPECT_EQ(as_text(*short_name_from_text("readme.txt")), "README  TXT");
    EXPECT_EQ(as_text(*short_name_from_text("ABC")), "ABC        ");
    EXPECT_EQ(as_text(*short_name_from_text("ABC.")), "ABC        ");
    EXPECT_EQ(as_text(*short_name_from_text("LONGNA~1.HTM")), "LONGNA~1HTM");
    for (const char* bad : {"", ".", "..", "ABC..", "A.B.C", "ABCDEFGHI", "A.BCDE", "*.*", "A?", "A B"})
        EXPECT_FALSE(short_name_from_text(bad)) << bad;
    EXPECT_EQ(display_name(*short_name_from_text("abc")), "ABC");
    EXPECT_EQ(display_name(*short_name_from_text("abcdefgh.ijk")), "ABCDEFGH.IJK");
}

TEST(ShortNames, AliasesInTheVfatStyle) {
    const struct {
        const char* host_name;
        const char* shown;
    } cases[] = {
        {"Long File Name.html", "LONGFI~1.HTM"},
        {"index.html", "INDEX~1.HTM"},
        {".profile", "PROFIL~1"},
        {".bashrc", "BASHRC~1"},
        {"x.tar.gz", "XTAR~1.GZ"},
        {"a+b[1].txt", "A_B_1_~1.TXT"},
        {"a;b,c=d.txt", "A_B_C_~1.TXT"},
        {"caf\xC3\xA9.txt", "CAF_~1.TXT"},             // one "_" for the whole UTF-8 letter
        {"\xE2\x82\xAC" "uro", "_URO~1"},
        {"my file.txt", "MYFILE~1.TXT"},
        {"name.", "NAME~1"},
        {"ABCDEFGHIJ", "ABCDEF~1"},
        {"ABC.DEFG", "ABC~1.DEF"},
        {"...", "_~1"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_names({c.host_name}), std::vector<std::string>{c.shown}) << c.host_name;
}

TEST(ShortNames, CaseDuplicatesGetDistinctNames) {
    // The first in byte order keeps the name; an all-capital spelling is
    // always first.
    EXPECT_EQ(shown_names({"readme.txt", "README.TXT", "ReadMe.txt"}),
              (std::vector<std::string>{"README.TXT", "README~1.TXT", "README~2.TXT"}));
    EXPECT_EQ(shown_names({"Sub", "sub"}), (std::vector<std::string>{"SUB", "SUB~1"}));
}

TEST(ShortNames, AliasNeverTakesANameAFileHasAsItsOwn) {
    // Sorted, the long name comes first, but LONGNA~1.TXT is a plain name
    // and keeps it.
    EXPECT_EQ(shown_names({"longname1.txt", "LONGNA~1.TXT"}),
              (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
}

TEST(ShortNames, NumbersPastNineShortenTheName) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("document_" + std::string(1, char('a' + i)) + ".txt");
    const auto shown = shown_names(names);
    EXPECT_EQ(shown[0], "DOCUME~1.TXT");
    EXPECT_EQ(shown[8], "DOCUME~9.TXT");
    EXPECT_EQ(shown[9], "DOCUM~10.TXT");
    EXPECT_EQ(shown[11], "DOCUM~12.TXT");
}

TEST(ShortNames, ManyNamesWithOneBasisStayUniqueAndStable) {
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("benchmark file " + std::to_string(i) + ".data");
    std::sort(names.begin(), names.end());
    const auto first = assign_short_names(names);
    std::vector<std::string> keys;
    for (const auto& n : first) {
        ASSERT_TRUE(n);
        keys.push_back(as_text(*n));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(assign_short_names(names), first);
    EXPECT_EQ(display_name(*first[0]), "BENCHM~1.DAT");
}

TEST(SearchPattern, ElevenBytesAsDosKeepsThem) {
    const struct {
        const char* component;
        const char* pattern;
    } cases[] = {
        {"*.*", "???????????"},       {"*", "????????   "},         {"*.TXT", "????????TXT"},
        {"abc", "ABC        "},       {"ABC.", "ABC        "},       {"A*B.C*", "A???????C??"},
        {"ABCDEFGHIJ.KLMN", "ABCDEFGHKLM"}, {"?", "?          "},     {"FILE?.T?T", "FILE?   T?T"},
        {"*.", "????????   "},        {".TXT", "        TXT"},        {"A.B.C", "A       B  "},
    };
    for (const auto& c : cases) EXPECT_EQ(as_text(search_pattern(c.component)), c.pattern) << c.component;
}

TEST(SearchPattern, MatchingNamesAgainstPatterns) {
    const struct {
        const char* component;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README.TXT", true},  {"*.*", "README", true},     {"*", "README", true},
        {"*", "README.TXT", false},   {"ABC", "ABC", true},        {"ABC", "ABCD", false},
        {"ABC", "ABC.X", false},      {"ABC?", "ABC", true},       {"ABC?", "ABCD", true},
        {"ABC?", "ABCDE", false},     {"*.TXT", "A.TXT", true},    {"*.TXT", "A.TX", false},
        {"*.T*", "A.TX", true},       {"readme.txt", "README.TXT", true}, {"R*.*", "PROFIL~1", false},
        {"*.", "README", true},       {"*.", "README.TXT", false}, {"ABCDEFGHIJ", "ABCDEFGH", true},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        const auto dot = name.find('.');
        ShortName short_name;
        short_name.fill(' ');
        const std::string base = name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        std::copy(base.begin(), base.end(), short_name.begin());
        std::copy(extension.begin(), extension.end(), short_name.begin() + 8);
        EXPECT_EQ(pattern_matches(search_pattern(c.component), short_name), c.matches)
            << c.component << " vs " << c.name;
    }
}
