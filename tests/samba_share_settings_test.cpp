// Where ATRSET and a real Samba server disagree, by the share's settings,
// measured through smbclient: what the two show of read-only when the
// mode and the record differ, and a share that keeps the attributes in
// the mode's bits instead of user.DOSATTRIB. The user's guide says what
// a user sees there and what to set; these are its lines, measured.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/dos_files.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/samba_client.hpp"
#include "support/samba_server.hpp"

using namespace q7test;

namespace {

// Samba's word for what ATRSET shows as `bits`.
int samba_word(int bits) { return bits ? bits : samba_normal; }

ProgramRun atrset_on(const SambaServer& samba, const std::vector<std::string>& arguments) {
    nlohmann::json description;
    description["drives"]["C"] = samba.share();
    return run_program("atrset", arguments, {description.dump()});
}

// A file the share holds, made on the Linux side.
struct ReadOnlyCase {
    const char* name;
    mode_t mode;
    std::optional<std::string> record;  // user.DOSATTRIB, Wine's text form
    const char* atrset_shows;
    int samba_shows;
};

// Its host name, a DOS name too: "case1.txt".
std::string file_of(size_t index) { return "case" + std::to_string(index) + ".txt"; }

const ReadOnlyCase read_only_cases[] = {
    // The mode says read-only, the record does not: ATRSET shows R, Samba not.
    {"record_without_r_and_no_write_bits", 0444, "0x20", "RA", archive},
    {"no_record_and_no_write_bits", 0444, std::nullopt, "RA", samba_normal},
    // The record says read-only, the mode keeps its write bits: both show R.
    {"record_with_r_and_write_bits", 0644, "0x21", "RA", read_only | archive},
    {"record_without_r_and_write_bits", 0644, "0x20", "A", archive},
};

struct MapReadonly {
    const char* name;
    const char* value;
};

void PrintTo(const MapReadonly& m, std::ostream* out) { *out << m.name; }

// Samba's map readonly, in each of its values: with the attributes kept
// in the record it changes nothing.
const MapReadonly map_readonly_values[] = {{"no", "no"}, {"yes", "yes"}, {"permissions", "permissions"}};

class ReadOnlyOnSamba : public ::testing::TestWithParam<MapReadonly> {};

}  // namespace

// Per file: what each shows; then the mend, /R- and /R+ with ATRSET, which
// puts R into the record, after which both show the file read-only.
TEST_P(ReadOnlyOnSamba, ComesFromTheRecordAloneUntilAtrsetSetsItAgain) {
    umask(022);
    const SambaServer samba(SambaGuest::NormalUser, SambaAttributeSettings::in_record(GetParam().value));
    if (!samba.failure().empty())
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no Samba server to compare with: " << samba.failure();
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(read_only_cases); ++i) {
        const ReadOnlyCase& c = read_only_cases[i];
        const std::string path = samba.share() + "/" + file_of(i);
        make_file(path, 3);
        if (c.record) set_dosattrib(path, *c.record);
        chmod(path.c_str(), c.mode);
        names.push_back(file_of(i));
    }
    const ProgramRun listing = atrset_on(samba, {"*.*"});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    const auto listed = listed_files(listing.output);
    const auto seen = samba_attributes(samba, names);
    for (size_t i = 0; i < std::size(read_only_cases); ++i) {
        const ReadOnlyCase& c = read_only_cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen.at(file_of(i)), c.samba_shows);
        ASSERT_TRUE(listed.count(upper(file_of(i)))) << listing.output;
        EXPECT_EQ(listed.at(upper(file_of(i))).previous, c.atrset_shows);
    }

    for (size_t i = 0; i < std::size(read_only_cases); ++i) {
        const ReadOnlyCase& c = read_only_cases[i];
        if ((c.mode & S_IWUSR) || (c.samba_shows & read_only)) continue;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(atrset_on(samba, {file_of(i), "/R-"}).exit_code, 0);
        ASSERT_EQ(atrset_on(samba, {file_of(i), "/R+"}).exit_code, 0);
        EXPECT_EQ(samba_attributes(samba, {file_of(i)}).at(file_of(i)), read_only | archive);
        EXPECT_EQ(listed_files(atrset_on(samba, {file_of(i)}).output)[upper(file_of(i))].previous, "RA");
    }
}

INSTANTIATE_TEST_SUITE_P(MapReadonly, ReadOnlyOnSamba, ::testing::ValuesIn(map_readonly_values),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class SambaModeBits : public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        if (!samba.failure().empty())
            Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no Samba server to compare with: " << samba.failure();
    }

    std::string local_file() {
        const std::string path = samba.share() + "/../local.bin";
        write_file(path, "made through Samba");
        return path;
    }

    SambaServer samba{SambaGuest::TestsUser, SambaAttributeSettings::in_mode_bits()};
};

}  // namespace

// A share with store dos attributes = no: Samba keeps H, S and A in the
// execute bits, which ATRSET never reads; it shows R from the mode, and
// A for every file, as for any file without a record.
TEST_F(SambaModeBits, WhatSambaSetsAtrsetShowsOnlyAsReadOnly) {
    const std::vector<std::string> names = every_combination_file();
    const auto set = samba.client(put_every_combination(local_file()));
    ASSERT_EQ(set.exit_code, 0) << set.output;
    const auto seen = samba_attributes(samba, names);
    const ProgramRun listing = atrset_on(samba, {"*.*"});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    const auto listed = listed_files(listing.output);
    int agree = 0;
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        EXPECT_EQ(seen.at(file_for(bits)), samba_word(bits));
        EXPECT_EQ(dosattrib_of(samba.share() + "/" + file_for(bits)), std::nullopt);
        const std::string shown = listed.at(upper(file_for(bits))).previous;
        EXPECT_EQ(shown, atrset_letters((bits & read_only) | archive));
        agree += shown == atrset_letters(bits);
    }
    EXPECT_EQ(agree, 2);  // A alone, and R with A
}

// The other way: ATRSET writes its record, which such a share ignores;
// Samba sees R (the mode) and nothing else ATRSET sets.
TEST_F(SambaModeBits, WhatAtrsetSetsSambaShowsOnlyAsReadOnly) {
    std::vector<std::string> names;
    for (const int bits : every_combination()) {
        names.push_back(file_for(bits));
        make_file(samba.share() + "/" + file_for(bits), 3);
        std::vector<std::string> arguments{file_for(bits)};
        for (const std::string& s : switches_for(bits)) arguments.push_back(s);
        const ProgramRun change = atrset_on(samba, arguments);
        ASSERT_EQ(change.exit_code, 0) << change.errors;
    }
    const auto seen = samba_attributes(samba, names);
    int agree = 0;
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        EXPECT_EQ(seen.at(file_for(bits)), samba_word(bits & read_only));
        agree += seen.at(file_for(bits)) == samba_word(bits);
    }
    EXPECT_EQ(agree, 2);  // none, and R alone
}
