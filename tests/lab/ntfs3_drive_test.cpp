// ATRSET on an NTFS volume of the kernel's own NTFS driver (ntfs3, in the
// lab): R, H, S and A are NTFS's attribute word, as on ntfs-3g and as
// Windows reads it: listed from it, changed in it with its other bits kept,
// and read back by ntfsinfo on the unmounted image; nothing goes to
// user.DOSATTRIB.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/dos_files.hpp"
#include "support/kernel_volume.hpp"
#include "support/lab_guest.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

// NTFS's word for a file with none of the four, and a bit beyond them
// (temporary) that a change must keep.
constexpr long ntfs_normal = 0x80;
constexpr long ntfs_temporary = 0x100;

long word_for(int bits, long others = 0) { return (bits | others) ? bits | others : ntfs_normal; }

class Ntfs3Drive : public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        if (!inside_lab()) GTEST_SKIP() << ntfs.failure();
        if (!ntfs.failure().empty()) Q7_SKIP_FOR_WANT_OF(Want::Installed) << ntfs.failure();
    }

    std::string at(const std::string& name) const { return ntfs.root() + "/" + name; }

    ProgramRun atrset(const std::vector<std::string>& arguments) {
        return run_program("atrset", arguments, {nlohmann::json{{"drives", {{"C", ntfs.root()}}}}.dump()});
    }

    KernelVolume ntfs{KernelDriver::Ntfs3};
};

}  // namespace

TEST_F(Ntfs3Drive, WhatNtfsKeepsAtrsetShows) {
    for (const int bits : every_combination()) {
        make_file(at(file_for(bits)), 2);
        ASSERT_TRUE(set_ntfs3_word_by_xattr(at(file_for(bits)), uint32_t(word_for(bits, ntfs_temporary))));
    }
    const ProgramRun listing = atrset({"*.*"});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    const auto listed = listed_files(listing.output);
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        ASSERT_TRUE(listed.count(upper(file_for(bits)))) << listing.output;
        EXPECT_EQ(listed.at(upper(file_for(bits))).previous, atrset_letters(bits));
    }
}

TEST_F(Ntfs3Drive, WhatAtrsetSetsIsNtfsOwnWord) {
    std::vector<std::string> names;
    for (const int bits : every_combination()) {
        names.push_back(file_for(bits));
        make_file(at(file_for(bits)), 3);
        // Each starts from the opposite combination, with a bit beside the four.
        ASSERT_TRUE(set_ntfs3_word_by_xattr(at(file_for(bits)), uint32_t(word_for(dos_bits & ~bits, ntfs_temporary))));
    }
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        std::vector<std::string> arguments{file_for(bits)};
        for (const std::string& s : switches_for(bits)) arguments.push_back(s);
        const ProgramRun change = atrset(arguments);
        ASSERT_EQ(change.exit_code, 0) << change.errors;
        EXPECT_EQ(change.output.find("Attribute can not be changed"), std::string::npos) << change.output;
        EXPECT_EQ(listed_files(change.output)[upper(file_for(bits))].next, atrset_letters(bits)) << change.output;
        EXPECT_EQ(ntfs3_word_by_xattr(at(file_for(bits))), word_for(bits, ntfs_temporary));
        EXPECT_FALSE(dosattrib_of(at(file_for(bits))));
    }
    const auto on_disk = words_by_ntfsinfo(ntfs, names);
    for (const int bits : every_combination())
        EXPECT_EQ(on_disk.at(file_for(bits)), word_for(bits, ntfs_temporary)) << file_for(bits);
}
