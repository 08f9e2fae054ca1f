// ATRSET's command line: words at single blanks, the switches, and the
// pieces of the listing that need no machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atrset/command_words.hpp"
#include "atrset/file_listing.hpp"
#include "atrset/switch_settings.hpp"

namespace {

// Wraps words as split_words would for a line within the limit, so the parser can be tested
// without the splitter.
CommandWords words_of(std::vector<std::string> words) { return CommandWords{std::move(words), false}; }

}  // namespace

TEST(AtrsetSplitWords, SingleBlanksSeparate) {
    // A blank ends the current word, but a blank right after that separator becomes the first
    // character of the next word. With three blanks, the first separates, the second forms the
    // word " " and the third ends it. The last case has exactly ten words, the most that fit
    // without setting too_many.
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"*.TXT", {"*.TXT"}},
        {"*.TXT /R+", {"*.TXT", "/R+"}},
        {"*.TXT  /R+", {"*.TXT", " /R+"}},       // the second blank starts the next word
        {"*.TXT   /R+", {"*.TXT", " ", "/R+"}},  // the third blank separates again
        {"A  B  C", {"A", " B", " C"}},
        {"*.TXT\t/R+", {"*.TXT\t/R+"}},          // a tab separates nothing
        {"\tA B", {"\tA", "B"}},
        {"/R+", {"/R+"}},
        {"A B C D E F G H I J", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
    };
    for (const auto& c : cases) {
        const CommandWords words = split_words(c.text);
        EXPECT_EQ(words.words, c.words) << c.text;
        EXPECT_FALSE(words.too_many) << c.text;
    }
}

// The ten stored words, "A" and nine "/R+", would parse by themselves. The failure therefore has
// to come from too_many, not from a bad switch.
TEST(AtrsetSplitWords, AnEleventhWordIsNotStored) {
    const CommandWords words = split_words("A /R+ /R+ /R+ /R+ /R+ /R+ /R+ /R+ /R+ /H+");
    EXPECT_EQ(words.words.size(), 10u);
    EXPECT_TRUE(words.too_many);
    EXPECT_FALSE(parse_switches(words));
}

TEST(AtrsetParseSwitches, SettingsFromTheWords) {
    using S = SwitchSetting;
    // The first word is the file specification and is not examined as a switch, even when it looks
    // like one. Later switches override earlier ones for the same letter. "/-" sets clear_all and
    // leaves the letter settings alone, whether they come before or after it.
    const struct {
        std::vector<std::string> words;
        S r, h, s, a;
        bool clear_all, given;
    } cases[] = {
        {{"*.*"}, S::Keep, S::Keep, S::Keep, S::Keep, false, false},
        {{"/R+"}, S::Keep, S::Keep, S::Keep, S::Keep, false, false},  // the specification, not a switch
        {{"*.*", "/R+"}, S::Add, S::Keep, S::Keep, S::Keep, false, true},
        {{"*.*", "/R-", "/H+", "/S+", "/A-"}, S::Remove, S::Add, S::Add, S::Remove, false, true},
        {{"*.*", "/R+", "/R-"}, S::Remove, S::Keep, S::Keep, S::Keep, false, true},  // the last counts
        {{"*.*", "/H-", "/H+", "/H+"}, S::Keep, S::Add, S::Keep, S::Keep, false, true},
        {{"*.*", "/-"}, S::Keep, S::Keep, S::Keep, S::Keep, true, true},
        {{"*.*", "/-", "/R+"}, S::Add, S::Keep, S::Keep, S::Keep, true, true},
        {{"*.*", "/A+", "/-"}, S::Keep, S::Keep, S::Keep, S::Add, true, true},
        {{"*.*", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/S+"}, S::Add, S::Keep, S::Add, S::Keep,
         false, true},
    };
    for (const auto& c : cases) {
        const auto settings = parse_switches(words_of(c.words));
        // ASSERT rather than EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(settings) << c.words.size();
        EXPECT_EQ(settings->read_only, c.r);
        EXPECT_EQ(settings->hidden, c.h);
        EXPECT_EQ(settings->system, c.s);
        EXPECT_EQ(settings->archive, c.a);
        EXPECT_EQ(settings->clear_all, c.clear_all);
        EXPECT_EQ(settings->switches_given, c.given);
    }
}

TEST(AtrsetParseSwitches, AnythingElseFails) {
    // Each bad word follows a valid "/H+", so one wrong word must reject the whole line. The list
    // covers lower case, stray blanks, a missing sign, joined switches and a second file
    // specification.
    for (const std::string bad : {"/R", "/R+ ", " /R+", "/r+", "/X+", "/R*", "R+", "/--", "/", "/R+/H+", "*.*"})
        EXPECT_FALSE(parse_switches(words_of({"*.*", "/H+", bad}))) << bad;
}

TEST(AtrsetListing, AttributeLettersInOrder) {
    // The arguments are the read-only, hidden, system and archive bits already masked out, so a
    // set one arrives as 1, 2, 4 or 32 and a clear one as 0, which adds no letter.
    EXPECT_EQ(attribute_letters(0, 0, 0, 0), "");
    EXPECT_EQ(attribute_letters(1, 2, 4, 32), "RHSA");
    EXPECT_EQ(attribute_letters(1, 0, 0, 32), "RA");
    EXPECT_EQ(attribute_letters(0, 2, 4, 0), "HS");
}

TEST(AtrsetListing, DirectoryPrefixOfTheSpecification) {
    // The prefix runs through the last backslash, slash or colon, including it: "C:\X\Y\F.C" keeps
    // "C:\X\Y\". Without a separator it is empty, and "C:" is all prefix.
    const struct {
        const char* spec;
        const char* prefix;
    } cases[] = {
        {"*.TXT", ""}, {"SUB\\*.TXT", "SUB\\"}, {"A:*.*", "A:"}, {"C:\\X\\Y\\F.C", "C:\\X\\Y\\"},
        {"../X/*.*", "../X/"}, {"..\\*", "..\\"}, {"C:", "C:"},
    };
    for (const auto& c : cases) EXPECT_EQ(directory_prefix(c.spec), c.prefix) << c.spec;
}
