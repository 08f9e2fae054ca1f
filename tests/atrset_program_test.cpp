// ATRSET end to end, as a whole process over a drive mapped onto a
// temporary directory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dos_files.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using namespace q7test;

namespace {

// Checks the command's listing byte for byte and then the files themselves: a test fills a fresh
// temporary directory, runs the program with that directory as drive C, and compares the output
// with lines built by the small helpers below. The fixture owns the directory and passes its path
// to the program in a JSON description, to which a test may add faults, a current directory or a
// screen. Letters in the listing stand for bits of the stored word: R is 0x1, H 0x2, S 0x4 and A
// 0x20. R also shows in the file mode, so tests that change it look at both.
const std::string title = "Q7 ATRSET v1.0              DOS attributes of Linux files";

// Pads to the next multiple of 14 columns, with at least one blank: "DATA.TXT" (8) gets 6. An item
// of exactly 14 would get 14 more, and an empty one becomes 14 blanks, which keeps the later
// columns in place when a file has no attributes.
std::string zone(const std::string& item) { return item + std::string(14 - item.size() % 14, ' '); }

std::vector<std::string> banner() {
    return {"", title, "", zone("Name") + zone("Size") + zone("Previous") + "New", ""};
}

// The blanks on both sides count towards the zone: "1234" becomes 6 characters and is then filled
// with 8 more.
std::string size_item(const std::string& digits) { return " " + digits + " "; }

// The last item is not padded, so a file left without attributes gives a line that ends in the
// blanks of the previous zone. Those blanks are part of the comparison.
std::string file_line(const std::string& name, const std::string& size, const std::string& previous,
                      const std::string& next) {
    return zone(name) + zone(size_item(size)) + zone(previous) + next;
}

// The line of a file whose change failed stops right after the previous letters, without the
// padding of their zone, because the new letters never follow.
std::string failed_line(const std::string& name, const std::string& size, const std::string& previous) {
    return zone(name) + zone(size_item(size)) + previous;
}

// Starts with the title and no blank line before it. The stream test puts these lines after the
// banner, while the screen test expects them from the top row down.
std::vector<std::string> usage_lines() {
    const std::string b15(15, ' '), b17(17, ' ');
    return {title,
            "",
            "USAGE:  ATRSET filename [/R+][/R-][/H+][/H-][/S+][/S-][/A+][/A-]",
            "",
            b15 + "filename  <- this is the file specification that you",
            std::string(28, ' ') + "either wish to view or change",
            "",
            b15 + "[/letter + or -]",
            b17 + "R   =  Read-Only",
            b17 + "H   =  Hidden",
            b17 + "S   =  System",
            b17 + "A   =  Archive",
            b17 + "+   =  adds the attribute to the file(s)",
            b17 + "-   =  removes the attribute from the file(s)",
            "",
            "Have a thrilling day"};
}

// Takes the first list by value, so the caller's list stays as it was and a result can be assigned
// back to its own argument.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Atrset : public ::testing::Test {
protected:
    // The umask is fixed so that the modes of files made here do not depend on the shell that
    // started the tests; the expected 0644 relies on it.
    void SetUp() override {
        root = make_temp_directory();
        umask(022);
    }
    // Runs after a failed assertion too. A file left immutable could not be deleted afterwards,
    // even by the superuser.
    void TearDown() override {
        for (const auto& path : immutable) set_immutable(path, false);
    }

    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // The description is a copy, and only its drive C entry is set here, so faults, screen or
    // directory settings from the caller are kept.
    ProgramRun run(const std::vector<std::string>& arguments, nlohmann::json description = nlohmann::json::object()) {
        description["drives"]["C"] = root;
        return run_program("atrset", arguments, {description.dump()});
    }

    std::string root;
    // Paths whose immutable flag was really set; a test adds one only after set_immutable
    // succeeded, and TearDown clears them.
    std::vector<std::string> immutable;
};

}  // namespace

// No stored value and a stored zero differ: empty.txt has none and shows A, none.txt holds 0x0 and
// shows nothing. For data.txt the R comes from mode 0444 alone, and 0x26 is 0x20 + 0x4 + 0x2, so
// HSA. The directory dir.txt fits the pattern but must not be listed.
TEST_F(Atrset, ListsMatchingFilesInZones) {
    make_file(at("empty.txt"));
    make_file(at("data.txt"), 1234, 0444);
    make_file(at("hidden.txt"));
    set_dosattrib(at("hidden.txt"), "0x26");
    make_file(at("none.txt"));
    set_dosattrib(at("none.txt"), "0x0");
    make_file(at("other.dat"));
    make_directory(at("dir.txt"));
    const ProgramRun result = run({"*.txt"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {
                                                             file_line("DATA.TXT", "1234", "RA", "RA"),
                                                             file_line("EMPTY.TXT", "0", "A", "A"),
                                                             file_line("HIDDEN.TXT", "0", "HSA", "HSA"),
                                                             file_line("NONE.TXT", "0", "", ""),
                                                         })));
    EXPECT_EQ(result.errors, "");
    // Listing alone changes nothing.
    EXPECT_FALSE(dosattrib_of(at("empty.txt")));
    EXPECT_EQ(file_mode(at("data.txt")), 0444u);
}

TEST_F(Atrset, ChangesEveryMatchingFile) {
    make_file(at("a.txt"), 1);
    make_file(at("b.txt"), 2, 0444);
    make_file(at("c.doc"));
    const ProgramRun result = run({"*.TXT", "/r+", "/H+"});
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {file_line("A.TXT", "1", "A", "RHA"),
                                                          file_line("B.TXT", "2", "RA", "RHA")})));
    for (const char* name : {"a.txt", "b.txt"}) {
        EXPECT_EQ(file_mode(at(name)), 0444u) << name;
        EXPECT_EQ(dosattrib_of(at(name)), "0x23") << name;
    }
    EXPECT_FALSE(dosattrib_of(at("c.doc")));

    // "/-" clears the whole set, and the /S+ after it adds nothing: the new letters are empty and
    // the stored word is 0x0. Losing R also gives the owner write bit back, hence 0644.
    const ProgramRun cleared = run({"*.txt", "/-", "/S+"});
    EXPECT_EQ(cleared.output, crlf_lines(joined(banner(), {file_line("A.TXT", "1", "RHA", ""),
                                                           file_line("B.TXT", "2", "RHA", "")})));
    EXPECT_EQ(file_mode(at("a.txt")), 0644u);
    EXPECT_EQ(dosattrib_of(at("a.txt")), "0x0");

    const ProgramRun again = run({"a.txt", "/R-", "/A+", "/R+", "/H-"});  // the last switch for R counts
    EXPECT_EQ(again.output, crlf_lines(joined(banner(), {file_line("A.TXT", "1", "", "RA")})));
}

// A name with a leading dot counts as hidden without any stored value, so .profile goes from HA to
// H and 0x2 is written. The expected order is the byte order of the Linux names (".", "L", "b"),
// not that of the aliases shown. boot.sys has no archive bit, so /A- leaves its 0x7 alone.
TEST_F(Atrset, HiddenAndSystemFilesAreFoundAndLongNamesShowTheirAlias) {
    make_file(at(".profile"));
    make_file(at("Long File Name.html"), 7);
    make_file(at("boot.sys"));
    set_dosattrib(at("boot.sys"), "0x7");
    const ProgramRun result = run({"*.*", "/A-"});
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {file_line("PROFIL~1", "0", "HA", "H"),
                                                          file_line("LONGFI~1.HTM", "7", "A", ""),
                                                          file_line("BOOT.SYS", "0", "RHS", "RHS")})));
    EXPECT_EQ(dosattrib_of(at(".profile")), "0x2");
    EXPECT_EQ(dosattrib_of(at("Long File Name.html")), "0x0");
    EXPECT_EQ(dosattrib_of(at("boot.sys")), "0x7");
}

TEST_F(Atrset, SizesAreUnsigned) {
    // The cast comes before the shift because 3 << 30 does not fit an int. The size, 3221225472,
    // is above 2147483647, so a signed 32-bit reading would print -1073741824.
    make_file(at("big.img"), size_t(3) << 30);
    const ProgramRun result = run({"big.img"});
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {file_line("BIG.IMG", "3221225472", "A", "A")})));
}

TEST_F(Atrset, FailedSearches) {
    make_file(at("a.txt"));
    const std::vector<std::string> no_match = joined(banner(), {"No Files match:  ", ""});
    const std::vector<std::string> no_path = joined(banner(), {"Path Not Found", "No Files match:  ", ""});
    // A missing directory, an unmapped drive, a step above the root and a file used as a directory
    // add "Path Not Found"; a valid path without a match gives only the second message.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {{"*.zip"}, no_match},
        {{"*.zip", "/R+"}, no_match},
        {{"nope\\*.*"}, no_path},
        {{"Q:*.*"}, no_path},
        {{"..\\*.*"}, no_path},
        {{"a.txt\\*.*"}, no_path},
        // DOS's name rules: a directory and no file in it; no DOS name has
        // two dots, so nothing matches and nothing changes.
        {{"sub\\", "/R+"}, no_match},
        {{"C:\\", "/R+"}, no_match},
        {{"a.txt.bak", "/R+"}, no_match},
        {{"a.*.*", "/R+"}, no_match},
    };
    make_directory(at("sub"));
    for (const auto& c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, crlf_lines(c.lines)) << c.arguments[0];
    }
    // a.txt is the file that a.txt.bak or a.*.* would hit if the extra part were dropped, so its
    // mode and value show that /R+ reached nothing.
    EXPECT_EQ(file_mode(at("a.txt")), 0644u);
    EXPECT_FALSE(dosattrib_of(at("a.txt")));
}

TEST_F(Atrset, DirectoryPartsAreCutToEightDotThree) {
    make_directory(at("subdirec"));
    make_file(at("subdirec/x.txt"), 2);
    // SUBDIRECTORY has 12 letters; its first 8, SUBDIREC, name the directory made above.
    const ProgramRun result = run({"SUBDIRECTORY\\X.TXT", "/R+"});
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {file_line("X.TXT", "2", "A", "RA")})));
    EXPECT_EQ(file_mode(at("subdirec/x.txt")), 0444u);
}

TEST_F(Atrset, AnotherDirectoryInTheSpecification) {
    make_directory(at("sub"));
    make_file(at("sub/f.txt"), 3);
    make_file(at("f.txt"));  // a namesake in the current directory
    make_directory(at("Deep Folder"));
    make_file(at("Deep Folder/g.txt"));
    const ProgramRun result = run({"sub\\*.txt", "/R+"});
    EXPECT_EQ(result.output, crlf_lines(joined(banner(), {file_line("F.TXT", "3", "A", "RA")})));
    EXPECT_EQ(file_mode(at("sub/f.txt")), 0444u);
    EXPECT_EQ(file_mode(at("f.txt")), 0644u);
    EXPECT_FALSE(dosattrib_of(at("f.txt")));

    // The three specifications name one file, so only the first run finds A; the later ones find
    // the H it set and report HA before and after.
    std::string previous = "A";
    for (const std::string spec : {"C:\\DEEPFO~1\\*.*", "deepfo~1/g.txt", "C:DEEPFO~1\\G.*"}) {
        const ProgramRun deep = run({spec, "/H+"});
        EXPECT_EQ(deep.output, crlf_lines(joined(banner(), {file_line("G.TXT", "0", previous, "HA")}))) << spec;
        previous = "HA";
    }
    EXPECT_EQ(dosattrib_of(at("Deep Folder/g.txt")), "0x22");

    // From a current directory below the root.
    const ProgramRun up = run({"..\\f.txt", "/S+"}, {{"directory", "C:\\SUB"}});
    EXPECT_EQ(up.output, crlf_lines(joined(banner(), {file_line("F.TXT", "0", "A", "SA")})));
    EXPECT_EQ(dosattrib_of(at("f.txt")), "0x24");
    // 0x21 comes from the /R+ run at the start of this test; the /S+ run from C:\SUB must go up to
    // the namesake in the root and leave this one alone.
    EXPECT_EQ(dosattrib_of(at("sub/f.txt")), "0x21");
}

TEST_F(Atrset, SpecificationOverSixtyFourBytesIsNeverCut) {
    make_directory(at("sub"));
    make_file(at("sub/f.txt"));
    // The length adds up as 4 for "SUB\", 27 times 2 for the ".\" steps and 6 for "F*.TXT", which
    // is 64. The first 58 characters are therefore the directory part, reused below with a
    // 7-character pattern to reach 65.
    std::string at_limit = "SUB\\";
    for (int i = 0; i < 27; ++i) at_limit += ".\\";
    at_limit += "F*.TXT";
    ASSERT_EQ(at_limit.size(), 64u);
    const ProgramRun fits = run({at_limit, "/R+"});
    EXPECT_EQ(fits.output, crlf_lines(joined(banner(), {file_line("F.TXT", "0", "A", "RA")})));

    const std::string over = at_limit.substr(0, 58) + "F**.TXT";  // the same files, one byte more
    ASSERT_EQ(over.size(), 65u);
    // The run before left the file read-only, so /R- would show as mode 0644 if the long
    // specification were accepted.
    const ProgramRun too_long = run({over, "/R-"});
    EXPECT_EQ(too_long.output, crlf_lines(joined(banner(), {"Path Not Found", "No Files match:  ", ""})));
    EXPECT_EQ(file_mode(at("sub/f.txt")), 0444u);
}

TEST_F(Atrset, FailedChangeStopsTheListing) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) make_file(at(name), 5);
    const struct {
        int code;
        std::vector<std::string> message;
    } cases[] = {
        {5, {"Attribute can not be changed"}},
        {1, {"Unknown function code"}},
        {19, {}},
    };
    // Each code makes the change of b.txt fail after a.txt was done. Codes 5 and 1 have a message;
    // 19 has none, so only the closing blank line follows the cut-off file line.
    for (const auto& c : cases) {
        nlohmann::json description = {{"faults", {{"set_attributes", {{"b.TXT", c.code}}}}}};
        const ProgramRun result = run({"*.txt", "/h+"}, description);
        std::vector<std::string> lines = joined(banner(), {file_line("A.TXT", "5", "A", "HA"), failed_line("B.TXT", "5", "A")});
        lines = joined(lines, c.message);
        lines.push_back("");
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, crlf_lines(lines)) << c.code;
        EXPECT_FALSE(dosattrib_of(at("b.txt")));
        EXPECT_FALSE(dosattrib_of(at("c.txt")));  // nothing after the failure is changed
        EXPECT_EQ(dosattrib_of(at("a.txt")), "0x22");  // nor is anything done before it undone
        // Puts a.txt back to archive only, so the next round again sees A become HA. The other two
        // were never changed and need no reset.
        set_dosattrib(at("a.txt"), "0x20");
    }
}

TEST_F(Atrset, ImmutableFileCannotBeChanged) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) make_file(at(name), 1);
    if (!set_immutable(at("b.txt"), true)) Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << immutable_refused_reason();
    immutable.push_back(at("b.txt"));
    const ProgramRun result = run({"*.txt", "/R+"});
    EXPECT_EQ(result.output,
              crlf_lines(joined(banner(), {file_line("A.TXT", "1", "A", "RA"), failed_line("B.TXT", "1", "A"),
                                           "Attribute can not be changed", ""})));
    EXPECT_EQ(file_mode(at("a.txt")), 0444u);
    EXPECT_EQ(file_mode(at("b.txt")), 0644u);
    EXPECT_FALSE(dosattrib_of(at("b.txt")));
    EXPECT_EQ(file_mode(at("c.txt")), 0644u);
    EXPECT_FALSE(dosattrib_of(at("c.txt")));
}

TEST_F(Atrset, UsageScreens) {
    make_file(at("a.txt"));
    // The opening lines stay in the stream: clearing the screen does not reach it.
    const std::vector<std::string> usage = joined(banner(), usage_lines());
    const std::vector<std::vector<std::string>> command_lines = {
        {},
        {"   "},
        {"?"},
        {"a.txt", "/?"},
        {"a?.txt"},
        {"a.txt", "/X"},
        {"a.txt", "/R+", "R+"},
        {"a.txt", " /R+"},  // two blanks: the switch begins with one
        {"a.txt", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+"},  // eleven words
    };
    for (const auto& arguments : command_lines) {
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, crlf_lines(usage)) << (arguments.empty() ? "(none)" : arguments[0]);
    }
    // Several of these command lines hold a valid /R+ next to the faulty word, so the untouched
    // file shows that nothing is applied before the usage screen is chosen.
    EXPECT_FALSE(dosattrib_of(at("a.txt")));
    EXPECT_EQ(file_mode(at("a.txt")), 0644u);

    // Ten words are accepted.
    const ProgramRun ten = run({"a.txt", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R-"});
    EXPECT_EQ(ten.output, crlf_lines(joined(banner(), {file_line("A.TXT", "0", "A", "A")})));
}

TEST_F(Atrset, UsageScreenClearsTheOpeningLines) {
    const std::string snapshot = root + "/screen.json";
    // With output sent to the console, the text lands on the described screen and the stream stays
    // empty. The screen starts with old text, so the snapshot also shows whether it was cleared.
    nlohmann::json description = {{"console", {{"output", "console"}}},
                                  {"screen", {{"lines", {"old text"}}, {"cursor", {3, 1}}, {"snapshot", snapshot}}}};
    const ProgramRun result = run({"?"}, description);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "");
    const auto screen = nlohmann::json::parse(read_file(snapshot));
    const std::vector<std::string> lines = usage_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string row = screen["lines"][i];
        // Trailing blanks of the row are cut first. For a blank row the search returns npos, and
        // npos + 1 wraps to 0, which gives the empty string expected for a blank usage line.
        EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), lines[i]) << i + 1;
    }
    // The row below the last usage line must be blank, so nothing from before the clearing is left
    // there.
    EXPECT_EQ(std::string(screen["lines"][lines.size()]).find_first_not_of(' '), std::string::npos);
}
