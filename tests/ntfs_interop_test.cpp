// ATRSET on a real NTFS file system (an image mounted with ntfs-3g): the
// attributes it shows and sets are NTFS's own attribute word, as Windows
// reads it, for every combination of read-only, hidden, system and
// archive in both directions; user.DOSATTRIB is neither read nor written
// there, and a volume that cannot be changed is never reported changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/dos_files.hpp"
#include "support/ntfs_volume.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using namespace q7test;

namespace {

// NTFS's word for a file with no other attribute, and one bit beyond the
// four that ntfs-3g lets be set (temporary), to see that it is kept.
constexpr long ntfs_normal = 0x80;
constexpr long ntfs_temporary = 0x100;

class NtfsInterop : public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        if (ntfs.no_fuse_here()) GTEST_SKIP() << "no NTFS volume to try: " << ntfs.failure();
        if (!ntfs.failure().empty())
            Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << "no NTFS volume to try: " << ntfs.failure();
    }

    std::string at(const std::string& name) const { return ntfs.root() + "/" + name; }

    ProgramRun atrset(const std::vector<std::string>& arguments) {
        nlohmann::json description;
        description["drives"]["C"] = ntfs.root();
        return run_program("atrset", arguments, {description.dump()});
    }

    // The word NTFS keeps for a combination of the four bits.
    static long word_for(int bits, long others = 0) { return (bits | others) ? bits | others : ntfs_normal; }

    NtfsVolume ntfs;
};

}  // namespace

TEST_F(NtfsInterop, WhatAtrsetSetsIsNtfsOwnWord) {
    for (const int bits : every_combination()) {
        make_file(at(file_for(bits)), 3);
        // Every file starts from the opposite combination, with a bit
        // besides the four that must stay.
        ASSERT_TRUE(set_ntfs_word_by_setfattr(at(file_for(bits)), uint32_t(word_for(dos_bits & ~bits, ntfs_temporary))));
    }
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        const mode_t mode_before = file_mode(at(file_for(bits)));
        std::vector<std::string> arguments{file_for(bits)};
        for (const std::string& s : switches_for(bits)) arguments.push_back(s);
        const ProgramRun change = atrset(arguments);
        ASSERT_EQ(change.exit_code, 0) << change.errors;
        const auto listed = listed_files(change.output);
        EXPECT_EQ(listed.at(upper(file_for(bits))).previous, atrset_letters(dos_bits & ~bits)) << change.output;
        EXPECT_EQ(listed.at(upper(file_for(bits))).next, atrset_letters(bits)) << change.output;
        EXPECT_EQ(ntfs_word_by_getfattr(at(file_for(bits))), word_for(bits, ntfs_temporary));
        EXPECT_FALSE(dosattrib_of(at(file_for(bits))));
        EXPECT_EQ(file_mode(at(file_for(bits))), mode_before);
    }
    // Clearing all four leaves NTFS's "normal" where nothing else is set.
    make_file(at("plain.txt"), 1);
    ASSERT_TRUE(set_ntfs_word_by_setfattr(at("plain.txt"), 0x27));
    const ProgramRun clear = atrset({"plain.txt", "/-"});
    EXPECT_EQ(listed_files(clear.output)["PLAIN.TXT"].next, "") << clear.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at("plain.txt")), ntfs_normal);
}

TEST_F(NtfsInterop, WhatNtfsKeepsAtrsetShows) {
    for (const int bits : every_combination()) {
        make_file(at(file_for(bits)), 2);
        // What another program left in user.DOSATTRIB does not count here
        // (ntfs-3g keeps it as a named stream; writing it sets archive).
        set_dosattrib(at(file_for(bits)), "0x27");
        ASSERT_TRUE(set_ntfs_word_by_setfattr(at(file_for(bits)), uint32_t(word_for(bits, ntfs_temporary))));
    }
    const ProgramRun listing = atrset({"*.*"});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    const auto listed = listed_files(listing.output);
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        ASSERT_TRUE(listed.count(upper(file_for(bits)))) << listing.output;
        EXPECT_EQ(listed.at(upper(file_for(bits))).previous, atrset_letters(bits));
    }
    // And a change leaves that value alone.
    const ProgramRun change = atrset({file_for(0), "/H+"});
    EXPECT_EQ(listed_files(change.output)[upper(file_for(0))].next, "H") << change.output;
    EXPECT_EQ(dosattrib_of(at(file_for(0))), "0x27");
}

// A dot file is what its word says (a fresh one: archive only, as Windows
// shows it), and files with long names are reached by their aliases.
TEST_F(NtfsInterop, DotFilesAndLongNamesByTheirAliases) {
    make_file(at(".profile"), 5);
    make_file(at("Long File Name.html"), 7);
    const ProgramRun listing = atrset({"*.*"});
    const auto listed = listed_files(listing.output);
    ASSERT_TRUE(listed.count("PROFIL~1") && listed.count("LONGFI~1.HTM")) << listing.output;
    EXPECT_EQ(listed.at("PROFIL~1").previous, "A");
    EXPECT_EQ(listed.at("LONGFI~1.HTM").previous, "A");

    const ProgramRun hide = atrset({"PROFIL~1", "/H+"});
    EXPECT_EQ(listed_files(hide.output)["PROFIL~1"].next, "HA") << hide.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at(".profile")), 0x22);
    const ProgramRun system = atrset({"LONGFI~1.HTM", "/S+", "/R+"});
    EXPECT_EQ(listed_files(system.output)["LONGFI~1.HTM"].next, "RSA") << system.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at("Long File Name.html")), 0x25);
    EXPECT_FALSE(dosattrib_of(at(".profile")));
    EXPECT_FALSE(dosattrib_of(at("Long File Name.html")));
}

// A file that has a DOS name on the volume (Windows gives each long name
// one) is that name to ATRSET, also where the files were made out of
// order; a file without one gets an alias that none of them has.
TEST_F(NtfsInterop, DosNamesTheVolumeKeeps) {
    const struct {
        const char* host_name;
        const char* dos_name;  // "" for none
        off_t size;
        const char* shown;
    } files[] = {
        {"longname2.txt", "LONGNA~1.TXT", 2, "LONGNA~1.TXT"},
        {"longname1.txt", "LONGNA~2.TXT", 1, "LONGNA~2.TXT"},
        {"longname3.txt", "", 3, "LONGNA~3.TXT"},
        // A valid 8.3 name is its own, as Windows keeps it; one set
        // beside it is not asked for.
        {"Readme.txt", "XYZ.TXT", 4, "README.TXT"},
    };
    for (const auto& f : files) {
        make_file(at(f.host_name), f.size);
        if (*f.dos_name) {
            ASSERT_TRUE(set_ntfs_dos_name_by_setfattr(at(f.host_name), f.dos_name)) << f.host_name;
        }
    }
    const ProgramRun listing = atrset({"*.*"});
    const auto listed = listed_files(listing.output);
    EXPECT_EQ(listed.size(), std::size(files)) << listing.output;
    // The built-in C:, the shell in the volume's root, names them alike.
    RunOptions in_root;
    in_root.working_directory = ntfs.root();
    EXPECT_EQ(run_program("atrset", {"*.*"}, in_root).output, listing.output);
    for (const auto& f : files) {
        ASSERT_TRUE(listed.count(f.shown)) << f.host_name << "\n" << listing.output;
        EXPECT_EQ(listed.at(f.shown).size, std::to_string(f.size)) << f.host_name;
    }

    // The name reaches the file the volume gave it to, and only that one.
    const ProgramRun hide = atrset({"LONGNA~2.TXT", "/H+"});
    EXPECT_EQ(listed_files(hide.output)["LONGNA~2.TXT"].next, "HA") << hide.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at("longname1.txt")), 0x22);
    EXPECT_EQ(ntfs_word_by_getfattr(at("longname2.txt")), 0x20);
    const ProgramRun system = atrset({"longna~3.txt", "/S+"});
    EXPECT_EQ(listed_files(system.output)["LONGNA~3.TXT"].next, "SA") << system.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at("longname3.txt")), 0x24);
}

// On a volume ntfs-3g keeps read-only, no attribute can change: the file
// gets "Attribute can not be changed" and its word stays.
TEST_F(NtfsInterop, FileNtfs3gCannotChangeIsNeverReportedChanged) {
    make_file(at("a.txt"), 1);
    make_file(at("b.txt"), 1);
    ASSERT_TRUE(set_ntfs_word_by_setfattr(at("a.txt"), 0x21));
    ASSERT_TRUE(ntfs.remount("ro")) << ntfs.failure();
    ASSERT_FALSE(set_ntfs_word_by_setfattr(at("a.txt"), 0x22)) << "the volume is not read-only";

    const ProgramRun unchanged = atrset({"*.*", "/R+"});
    EXPECT_EQ(listed_files(unchanged.output)["A.TXT"].next, "RA") << unchanged.output;  // nothing to change
    const ProgramRun change = atrset({"*.*", "/H+"});
    EXPECT_NE(change.output.find("Attribute can not be changed"), std::string::npos) << change.output;
    EXPECT_EQ(listed_files(change.output)["A.TXT"].next, "") << change.output;
    EXPECT_EQ(listed_files(change.output).count("B.TXT"), 0u) << change.output;
    EXPECT_EQ(ntfs_word_by_getfattr(at("a.txt")), 0x21);
}
