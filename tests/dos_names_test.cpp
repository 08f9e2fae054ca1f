// Short names of host files, search patterns and how they match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pc/dos/dos_names.hpp"
#include "pc/dos/search_pattern.hpp"
#include "pc/dos/short_name_index.hpp"

using pc::dos::assign_short_names;
using pc::dos::display_name;
using pc::dos::is_plain_short_name;
using pc::dos::pattern_matches;
using pc::dos::search_pattern;
using pc::dos::ShortName;
using pc::dos::short_name_from_text;

namespace {

// Checks how host file names become eleven-byte 8.3 names, how those names are looked up in an
// index, and how DOS search patterns match them. Host names are put in byte order and given to
// assign_short_names, which answers with one optional short name per host name at the same
// position. The tests then compare either the text from display_name or the raw bytes from
// as_text, which keep the blank padding and have no dot. Later tests also pass names shown earlier
// and names the disk keeps, in lists that run parallel to the host names. The order matters
// because alias numbers are handed out along it.
std::string as_text(const ShortName& name) { return std::string(name.begin(), name.end()); }

// The short names a directory of these host names shows, in the sorted
// order the listing gives them.
std::vector<std::string> shown_names(std::vector<std::string> host_names) {
    // The list is a copy, so the caller's order is untouched. Results come back in sorted order:
    // capitals precede small letters in byte order, so the first expected name need not belong to
    // the first name passed in.
    std::sort(host_names.begin(), host_names.end());
    std::vector<std::string> shown;
    // An entry without a short name becomes "(none)", so a comparison fails with readable text
    // instead of reading an empty optional.
    for (const auto& name : assign_short_names(host_names)) shown.push_back(name ? display_name(*name) : "(none)");
    return shown;
}

}  // namespace

// Plain means at most eight characters, then optionally one dot and one to three more, in either
// case. Spaces, control characters, 0x7F, bytes beyond ASCII and + , ; = [ ] make a name not
// plain. Both "!#$%&'()" and the part before the dot in "-@^_`{}~.~" are exactly eight characters
// long, so they test the limit along with the punctuation.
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

// The name part is padded with blanks to eight bytes and the extension to three, with letters made
// capital. One dot at the end is accepted here, so "ABC." gives the same bytes as "ABC", although
// is_plain_short_name refuses "name.".
TEST(ShortNames, TextToElevenBytes) {
    EXPECT_EQ(as_text(*short_name_from_text("readme.txt")), "README  TXT");
    EXPECT_EQ(as_text(*short_name_from_text("ABC")), "ABC        ");
    EXPECT_EQ(as_text(*short_name_from_text("ABC.")), "ABC        ");
    EXPECT_EQ(as_text(*short_name_from_text("LONGNA~1.HTM")), "LONGNA~1HTM");
    // Wildcards, blanks, a second dot and parts that are too long yield no name; nothing is cut to
    // fit. Shortening belongs to the aliases alone.
    for (const char* bad : {"", ".", "..", "ABC..", "A.B.C", "ABCDEFGHI", "A.BCDE", "*.*", "A?", "A B"})
        EXPECT_FALSE(short_name_from_text(bad)) << bad;
    EXPECT_EQ(display_name(*short_name_from_text("abc")), "ABC");
    EXPECT_EQ(display_name(*short_name_from_text("abcdefgh.ijk")), "ABCDEFGH.IJK");
}

// The last dot with text after it splits off the extension, which is cut to three characters.
// Other dots and spaces vanish, and characters DOS forbids become "_". So "a+b[1].txt" turns into
// A_B_1_ and TXT, and "x.tar.gz" into XTAR and GZ. The name part is cut to six characters to leave
// room for "~1".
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
    // Each name is alone in its directory, so nothing competes for the number and each alias ends
    // in "~1".
    for (const auto& c : cases) EXPECT_EQ(shown_names({c.host_name}), std::vector<std::string>{c.shown}) << c.host_name;
}

TEST(ShortNames, CaseDuplicatesGetDistinctNames) {
    // The first in byte order keeps the name; an all-capital spelling is
    // always first.
    EXPECT_EQ(shown_names({"readme.txt", "README.TXT", "ReadMe.txt"}),
              (std::vector<std::string>{"README.TXT", "README~1.TXT", "README~2.TXT"}));
    // "S" sorts before "s", so "Sub" takes the plain name and "sub" needs an alias, even though
    // SUB~1 is no shorter than what it replaces.
    EXPECT_EQ(shown_names({"Sub", "sub"}), (std::vector<std::string>{"SUB", "SUB~1"}));
}

TEST(ShortNames, AliasNeverTakesANameAFileHasAsItsOwn) {
    // Sorted, the long name comes first, but LONGNA~1.TXT is a plain name
    // and keeps it.
    EXPECT_EQ(shown_names({"longname1.txt", "LONGNA~1.TXT"}),
              (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
}

// Where the file system keeps short names of its own (FAT, NTFS), each is
// its file's name, and the names made here go around them.
TEST(ShortNames, NamesTheFileSystemKeepsWin) {
    struct Entry {
        const char* host_name;
        const char* on_disk;  // "" for none
        const char* shown;
    };
    const struct {
        const char* what;
        std::vector<Entry> entries;  // in byte order of the host names
        // Names are given as eleven-byte keys, blank-padded and without a dot, as in
        // "LONGNA~1TXT"; a display name such as "LONGNA~1.TXT" would not be the same key. Cases
        // that leave this out retire nothing.
        std::vector<std::string> retired = {};
    } cases[] = {
        {"made out of order: the disk's numbers, not the order's",
         {{"longname1.txt", "LONGNA~2.TXT", "LONGNA~2.TXT"}, {"longname2.txt", "LONGNA~1.TXT", "LONGNA~1.TXT"}}},
        {"in any case the driver shows it",
         {{"Long File Name.html", "longfi~1.htm", "LONGFI~1.HTM"}}},
        {"an entry without one gets the lowest number the disk left free",
         {{"longname1.txt", "LONGNA~1.TXT", "LONGNA~1.TXT"},
          {"longname2.txt", "", "LONGNA~3.TXT"},
          {"longname3.txt", "LONGNA~2.TXT", "LONGNA~2.TXT"}}},
        {"a plain name another entry keeps on disk goes to that entry",
         {{"LONGNA~1.TXT", "", "LONGNA~2.TXT"}, {"longname.txt", "LONGNA~1.TXT", "LONGNA~1.TXT"}}},
        {"a plain name that has another on disk shows that one",
         {{"Readme.txt", "XYZ.TXT", "XYZ.TXT"}, {"xyz.txt", "", "XYZ~1.TXT"}}},
        {"one name on disk for two entries: the first keeps it",
         {{"alpha.text", "ALPHA~1.TEX", "ALPHA~1.TEX"}, {"alpha.texts", "ALPHA~1.TEX", "ALPHA~2.TEX"}}},
        {"a name DOS cannot use as it is gives way to an alias",
         {{"con", "CON", "CON~1"}, {"\xC3\x89t\xC3\xA9 long.txt", "\xC3\x89T\xC3\x89LO~1.TXT", "_T_LON~1.TXT"}}},
        {"the disk may give a gone file's name again; an alias may not",
         {{"longname1.txt", "", "LONGNA~2.TXT"}, {"longname2.txt", "LONGNA~1.TXT", "LONGNA~1.TXT"}},
         {"LONGNA~1TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> host_names;
        // Runs parallel to host_names: position i holds the disk's name for host name i, so both
        // lists must grow together in the loop below.
        std::vector<std::optional<ShortName>> on_disk;
        for (const Entry& e : c.entries) {
            host_names.push_back(e.host_name);
            on_disk.push_back(pc::dos::short_name_on_disk(e.on_disk));
        }
        // Only the retired names are filled in. The kept list stays empty, which here stands for
        // no name shown earlier for any entry.
        pc::dos::EarlierNames earlier;
        earlier.retired.insert(c.retired.begin(), c.retired.end());
        const auto names = assign_short_names(host_names, earlier, on_disk);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // The assertion has to come before the dereference on the next line, since an entry
            // may come back without a name.
            ASSERT_TRUE(names[i]) << c.entries[i].host_name;
            EXPECT_EQ(display_name(*names[i]), c.entries[i].shown) << c.entries[i].host_name;
        }
    }
}

// A file's name shown earlier in the run stays, unless the disk has since
// given it to another file: the disk's name is that file's, the earlier
// one gets an alias no file of the directory has had.
TEST(ShortNames, NameOnDiskOutranksOneShownEarlier) {
    pc::dos::EarlierNames earlier;
    // One element per host name, in the same order: longname1.txt was shown as LONGNA~1.TXT
    // before, and longname9.txt had no earlier name.
    earlier.kept = {short_name_from_text("LONGNA~1.TXT"), std::nullopt};
    earlier.retired = {"LONGNA~2TXT"};
    // The disk gives LONGNA~1.TXT to longname9.txt, so longname1.txt loses it although it was
    // kept. Number 1 is now taken and number 2 is retired, which leaves LONGNA~3.TXT as the lowest
    // name it may have.
    const auto names = assign_short_names({"longname1.txt", "longname9.txt"}, earlier,
                                          {std::nullopt, short_name_from_text("LONGNA~1.TXT")});
    ASSERT_TRUE(names[0] && names[1]);
    EXPECT_EQ(display_name(*names[0]), "LONGNA~3.TXT");
    EXPECT_EQ(display_name(*names[1]), "LONGNA~1.TXT");
}

TEST(ShortNames, NumbersPastNineShortenTheName) {
    std::vector<std::string> names;
    // The letters run from "a" to "l", so the names are already in sorted order and position i
    // gets number i + 1.
    for (int i = 0; i < 12; ++i) names.push_back("document_" + std::string(1, char('a' + i)) + ".txt");
    // Eight characters must hold both the stem and the number. "~9" leaves six characters, DOCUME,
    // while "~10" leaves only five, DOCUM.
    const auto shown = shown_names(names);
    EXPECT_EQ(shown[0], "DOCUME~1.TXT");
    EXPECT_EQ(shown[8], "DOCUME~9.TXT");
    EXPECT_EQ(shown[9], "DOCUM~10.TXT");
    EXPECT_EQ(shown[11], "DOCUM~12.TXT");
}

TEST(ShortNames, ManyNamesWithOneBasisStayUniqueAndStable) {
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("benchmark file " + std::to_string(i) + ".data");
    // Numbers without leading zeros sort as text, so "10" comes before "2". The test therefore
    // pins only the first entry, the file numbered 0.
    std::sort(names.begin(), names.end());
    const auto first = assign_short_names(names);
    std::vector<std::string> keys;
    for (const auto& n : first) {
        ASSERT_TRUE(n);
        keys.push_back(as_text(*n));
    }
    // Sorting brings equal keys next to each other, so a single pass of adjacent_find is enough to
    // prove that all 20000 names differ.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    // The same list must give the same names again, with nothing carried over from the first call.
    EXPECT_EQ(assign_short_names(names), first);
    EXPECT_EQ(display_name(*first[0]), "BENCHM~1.DAT");
}

namespace {

// Host names made from a printf pattern with one number, first to last.
std::vector<std::string> numbered(const char* pattern, int first, int last) {
    std::vector<std::string> names;
    // snprintf cuts anything longer than 63 characters. A pattern whose number lay beyond that
    // would produce equal names, so patterns must stay short.
    char name[64];
    for (int i = first; i <= last; ++i) {
        // Patterns with %06d sort in number order, but those with a bare %d do not: "a10" comes
        // before "a2". Expected aliases have to be worked out from the sorted order.
        std::snprintf(name, sizeof name, pattern, i);
        names.push_back(name);
    }
    return names;
}

// The result is simply one list after the other, not sorted; the test that uses it sorts before
// assigning names.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One directory's worth of names of one shape, and the names some of its
// files must get.
struct NameShape {
    // Also used as the name of the generated test, so it may hold only letters, digits and
    // underscores and must differ between shapes.
    const char* name;
    std::vector<std::string> host_names;
    std::vector<std::pair<std::string, std::string>> pinned;  // host name, name DOS shows
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameShape. Without it a failure would print the raw bytes of the struct instead of the shape's
// name.
void PrintTo(const NameShape& shape, std::ostream* out) { *out << shape.name; }

class ShortNamesOfShape : public testing::TestWithParam<NameShape> {};

}  // namespace

// A listing's index of short names: each name leads to the first entry
// that has it and a name no entry has to none, however the names crowd
// (thousands of one stem share their first bytes and most of their hash).
TEST(ShortNameIndex, EachNameLeadsToTheFirstEntryThatHasIt) {
    struct Case {
        const char* name;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    std::vector<std::string> one_stem;
    // All 5000 names are too long to be plain, so each gets an alias and the numbers run from
    // FILE00~1.TXT to FIL~5000.TXT.
    for (const auto& name : assign_short_names(numbered("file%06d.txt", 1, 5000))) one_stem.push_back(display_name(*name));
    // The absent names lie close to real ones: number 0 and number 5001 are just outside the range
    // given out, and "FILE00~1" differs from an existing name only in its blank extension.
    const Case cases[] = {
        {"aliases of one stem", one_stem, {"FILE~0.TXT", "FIL~5001.TXT", "FILE00~1"}},
        {"the same name twice", {"A.TXT", "B.TXT", "A.TXT"}, {"C.TXT"}},
        {"no entries", {}, {"A.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ShortName> names;
        for (const std::string& text : c.shown) names.push_back(*short_name_from_text(text));
        // Both build and find are handed this callback to get at an entry's name, so the names
        // must keep their content and positions for as long as the index is used.
        const auto name_of = [&](uint32_t i) -> const ShortName& { return names[i]; };
        pc::dos::ShortNameIndex index;
        index.build(uint32_t(names.size()), name_of);
        for (size_t i = 0; i < names.size(); ++i) {
            // A plain linear search supplies the expected answer independently of the index. For
            // A.TXT, B.TXT, A.TXT it gives 0 for the third entry too, because a duplicate must
            // lead to the first holder.
            const size_t first = size_t(std::find(names.begin(), names.end(), names[i]) - names.begin());
            EXPECT_EQ(index.find(names[i], name_of), std::optional<uint32_t>(uint32_t(first))) << c.shown[i];
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(index.find(*short_name_from_text(text), name_of), std::nullopt) << text;
    }
}

// Every alias is the lowest free "~N" for its basis, however many names
// share a prefix; all are valid 8.3 names, none taken twice, and a second
// read of the changed directory keeps what the first gave.
TEST_P(ShortNamesOfShape, LowestFreeNumberUniqueAndKeptOnReRead) {
    std::vector<std::string> host_names = GetParam().host_names;
    std::sort(host_names.begin(), host_names.end());
    const auto first = assign_short_names(host_names);

    std::set<std::string> seen;
    for (size_t i = 0; i < host_names.size(); ++i) {
        ASSERT_TRUE(first[i]) << host_names[i];
        // Turning the name into text and back must give the same eleven bytes. That proves it is a
        // valid 8.3 name, since short_name_from_text refuses anything else.
        const auto reread = short_name_from_text(display_name(*first[i]));
        ASSERT_TRUE(reread && *reread == *first[i]) << host_names[i] << " got " << as_text(*first[i]);
        ASSERT_TRUE(seen.insert(as_text(*first[i])).second) << host_names[i] << " got " << as_text(*first[i]);
    }
    for (const auto& [host_name, shown] : GetParam().pinned) {
        // The binary search relies on the sort above. A pinned host name must be one of the
        // shape's names, because lower_bound otherwise stops at the next name in order.
        const size_t at = size_t(std::lower_bound(host_names.begin(), host_names.end(), host_name) - host_names.begin());
        ASSERT_LT(at, host_names.size());
        EXPECT_EQ(display_name(*first[at]), shown) << host_name;
    }

    // Every seventh file goes, and as many new ones of the same shape come.
    std::vector<std::string> now;
    pc::dos::EarlierNames earlier;
    // Keyed by host name because positions shift once files go and new ones are sorted in.
    std::map<std::string, ShortName> before;
    for (size_t i = 0; i < host_names.size(); ++i) {
        // Positions 3, 10, 17 and so on disappear, and their short names are retired. The new
        // names below are built from positions 0, 7, 14, so the files they are modelled on are
        // still there.
        if (i % 7 == 3) earlier.retired.insert(as_text(*first[i]));
        else {
            now.push_back(host_names[i]);
            before[host_names[i]] = *first[i];
        }
    }
    // The suffix keeps the new files competing for the same aliases: "file000001.txt~new" still
    // has the extension TXT after the cut to three characters.
    for (size_t i = 0; i < host_names.size(); i += 7) now.push_back(host_names[i] + "~new");
    std::sort(now.begin(), now.end());
    for (const std::string& name : now) {
        const auto at = before.find(name);
        // Filled while walking the sorted list, so that kept lines up with now; a new file gets an
        // empty element.
        earlier.kept.push_back(at == before.end() ? std::nullopt : std::optional<ShortName>(at->second));
    }
    const auto second = assign_short_names(now, earlier);
    std::set<std::string> seen_again;
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_TRUE(second[i]) << now[i];
        const std::string key = as_text(*second[i]);
        ASSERT_TRUE(seen_again.insert(key).second) << now[i] << " got " << key;
        // A file that stayed must have exactly its earlier name, even where a lower number has
        // become free. A new file may take any free name except one that belonged to a file now
        // gone.
        if (earlier.kept[i]) EXPECT_EQ(*second[i], *earlier.kept[i]) << now[i];
        else EXPECT_FALSE(earlier.retired.count(key)) << now[i] << " got the gone file's " << key;
    }
}

// The pinned names follow from sorted order and the numbers already taken. In the last shape the
// plain names hold ~1 and ~10, and the long names sort as xyz1, xyz10, xyz11, xyz12, xyz2. They
// get ~2, ~3, ~4, ~5, ~6, and so on up to ~9 for xyz5; xyz6 then steps over ~10 to ~11.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShortNamesOfShape,
    testing::Values(
        // Eight-character bases change every hundred names, but all share
        // their first four characters: the aliases of later bases must
        // step over those of earlier ones.
        NameShape{"shared_prefix_past_999_collisions",
                  numbered("file%06d.txt", 1, 1200),
                  {{"file000001.txt", "FILE00~1.TXT"},
                   {"file000009.txt", "FILE00~9.TXT"},
                   {"file000010.txt", "FILE0~10.TXT"},
                   {"file000099.txt", "FILE0~99.TXT"},
                   {"file000100.txt", "FILE~100.TXT"},
                   {"file000999.txt", "FILE~999.TXT"},
                   {"file001000.txt", "FIL~1000.TXT"},
                   {"file001200.txt", "FIL~1200.TXT"}}},
        NameShape{"past_9999_collisions",
                  numbered("data_%06d_result.csv", 1, 10050),
                  {{"data_000001_result.csv", "DATA_0~1.CSV"},
                   {"data_000010_result.csv", "DATA_~10.CSV"},
                   {"data_000100_result.csv", "DATA~100.CSV"},
                   {"data_001000_result.csv", "DAT~1000.CSV"},
                   {"data_009999_result.csv", "DAT~9999.CSV"},
                   {"data_010000_result.csv", "DA~10000.CSV"},
                   {"data_010050_result.csv", "DA~10050.CSV"}}},
        // Sorted, the capitals come first and keep their own names; the
        // long names' aliases go round them.
        NameShape{"plain_names_among_long_ones",
                  joined(numbered("file%06d.txt", 1, 120), {"FILE00~3.TXT", "FILE0~12.TXT", "FILE~100.TXT", "FILE.TXT"}),
                  {{"FILE00~3.TXT", "FILE00~3.TXT"},
                   {"FILE.TXT", "FILE.TXT"},
                   {"file000003.txt", "FILE00~4.TXT"},
                   {"file000008.txt", "FILE00~9.TXT"},
                   {"file000009.txt", "FILE0~10.TXT"},
                   {"file000011.txt", "FILE0~13.TXT"},
                   {"file000097.txt", "FILE0~99.TXT"},
                   {"file000098.txt", "FILE~101.TXT"}}},
        // Short bases are not cut: "~10" simply follows "~9".
        NameShape{"short_bases",
                  joined(numbered("a%d.tar.gz", 1, 30), numbered("ab+%d", 1, 15)),
                  {{"a1.tar.gz", "A1TAR~1.GZ"},
                   {"a10.tar.gz", "A10TAR~1.GZ"},
                   {"ab+1", "AB_1~1"},
                   {"ab+10", "AB_10~1"}}},
        // A basis that holds a "~" itself, among plain names of its form.
        NameShape{"tilde_in_the_basis",
                  joined(numbered("a~1.xyz%d", 1, 12), {"A~1~1.XYZ", "A~1~10.XYZ"}),
                  {{"a~1.xyz1", "A~1~2.XYZ"},
                   {"a~1.xyz12", "A~1~5.XYZ"},
                   {"a~1.xyz5", "A~1~9.XYZ"},
                   {"a~1.xyz6", "A~1~11.XYZ"},
                   {"a~1.xyz9", "A~1~14.XYZ"}}}),
    [](const testing::TestParamInfo<NameShape>& info) { return std::string(info.param.name); });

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
        // The copies below write only the characters the name has, so the blanks that pad both
        // fields must be there first.
        short_name.fill(' ');
        const std::string base = name.substr(0, dot);
        // The check for a missing dot is needed because npos + 1 wraps to 0, and substr would then
        // return the whole name as its extension.
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        // Nothing here converts or limits the name, so table names must be in capitals with at
        // most eight characters before the dot and three after it. A longer extension would be
        // written past the end of the array.
        std::copy(base.begin(), base.end(), short_name.begin());
        std::copy(extension.begin(), extension.end(), short_name.begin() + 8);
        EXPECT_EQ(pattern_matches(search_pattern(c.component), short_name), c.matches)
            << c.component << " vs " << c.name;
    }
}
