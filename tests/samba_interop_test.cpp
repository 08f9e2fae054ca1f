// ATRSET and a real Samba server on the same files: what one sets the
// other shows, for every combination of read-only, hidden, system and
// archive, and the binary record Samba keeps in user.DOSATTRIB stays
// Samba's own.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/dos/dosattrib_value.hpp"
#include "support/atrset_listing.hpp"
#include "support/dos_files.hpp"
#include "support/run_program.hpp"
#include "support/samba_records.hpp"
#include "support/samba_client.hpp"
#include "support/samba_server.hpp"
#include "support/required.hpp"

using namespace q7test;

namespace {

std::optional<pc::dos::DosattribValue> parsed(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return pc::dos::parse_dosattrib(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(value->data()), value->size()));
}

class SambaInterop : public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        if (!samba.failure().empty()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no Samba server to compare with: " << samba.failure();
    }

    std::string at(const std::string& name) const { return samba.share() + "/" + name; }

    // A file outside the share for smbclient to put: Samba makes the
    // copy, with its own record.
    std::string local_file() {
        const std::string path = samba.share() + "/../local.bin";
        write_file(path, "made through Samba");
        return path;
    }

    ProgramRun atrset(const std::vector<std::string>& arguments) {
        nlohmann::json description;
        description["drives"]["C"] = samba.share();
        return run_program("atrset", arguments, {description.dump()});
    }

    // What Samba says each file's attributes are (the word in allinfo).
    std::map<std::string, int> samba_attributes(const std::vector<std::string>& names) {
        return q7test::samba_attributes(samba, names);
    }

    SambaServer samba;
};

}  // namespace

TEST_F(SambaInterop, WhatSambaSetsAtrsetShows) {
    const std::vector<std::string> names = every_combination_file();
    const auto set = samba.client(put_every_combination(local_file()));
    ASSERT_EQ(set.exit_code, 0) << set.output;
    const auto seen = samba_attributes(names);

    const ProgramRun listing = atrset({"*.*"});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    const auto listed = listed_files(listing.output);
    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        EXPECT_EQ(seen.at(file_for(bits)), bits ? bits : samba_normal);
        ASSERT_TRUE(listed.count(upper(file_for(bits)))) << listing.output;
        EXPECT_EQ(listed.at(upper(file_for(bits))).previous, atrset_letters(bits));
    }
}

TEST_F(SambaInterop, WhatAtrsetSetsSambaShowsInItsOwnRecord) {
    std::string commands;
    std::vector<std::string> names;
    for (const int bits : every_combination()) {
        names.push_back(file_for(bits));
        commands += "put " + local_file() + " " + file_for(bits) + ";";
    }
    const auto put = samba.client(commands);
    ASSERT_EQ(put.exit_code, 0) << put.output;

    for (const int bits : every_combination()) {
        SCOPED_TRACE(file_for(bits));
        const auto before = dosattrib_of(at(file_for(bits)));
        const auto before_parsed = parsed(before);
        ASSERT_TRUE(before_parsed && before_parsed->form == pc::dos::DosattribValue::Form::Binary)
            << "Samba wrote no binary user.DOSATTRIB";

        std::vector<std::string> arguments{file_for(bits)};
        for (const std::string& s : switches_for(bits)) arguments.push_back(s);
        const ProgramRun change = atrset(arguments);
        ASSERT_EQ(change.exit_code, 0) << change.errors;
        ASSERT_EQ(listed_files(change.output)[upper(file_for(bits))].next, atrset_letters(bits)) << change.output;

        // The same record, only its attribute word changed.
        const auto after = dosattrib_of(at(file_for(bits)));
        const auto after_parsed = parsed(after);
        ASSERT_TRUE(after && after_parsed && after_parsed->form == pc::dos::DosattribValue::Form::Binary);
        EXPECT_EQ(after_parsed->version, before_parsed->version);
        EXPECT_EQ(int(after_parsed->attributes & dos_bits), bits);
        ASSERT_EQ(after->size(), before->size());
        const size_t word = after_parsed->attribute_offset;
        EXPECT_EQ(after->substr(0, word), before->substr(0, word));
        EXPECT_EQ(after->substr(word + 4), before->substr(word + 4));
    }

    const auto seen = samba_attributes(names);
    for (const int bits : every_combination())
        EXPECT_EQ(seen.at(file_for(bits)), bits ? bits : samba_normal) << file_for(bits);
}

// Without user.DOSATTRIB the two disagree by design: ATRSET reads such a
// file as Wine does (archive), Samba with "map archive = no" as having
// no attributes. Once ATRSET has written its text record, Samba reads it.
TEST_F(SambaInterop, FileWithoutRecordIsArchiveToAtrsetAndPlainToSamba) {
    make_file(at("plain.txt"), 3);
    EXPECT_EQ(samba_attributes({"plain.txt"}).at("plain.txt"), samba_normal);
    const ProgramRun listing = atrset({"plain.txt"});
    EXPECT_EQ(listed_files(listing.output)["PLAIN.TXT"].previous, "A") << listing.output;

    const ProgramRun change = atrset({"plain.txt", "/H+"});
    EXPECT_EQ(listed_files(change.output)["PLAIN.TXT"].next, "HA") << change.output;
    const auto written = parsed(dosattrib_of(at("plain.txt")));
    ASSERT_TRUE(written && written->form == pc::dos::DosattribValue::Form::Text);
    EXPECT_EQ(samba_attributes({"plain.txt"}).at("plain.txt"), hidden | archive);
}

namespace {

// A user.DOSATTRIB value on the host and the attribute word Samba reads
// from it.
struct StoredValue {
    const char* file;
    std::string value;
    int word;
};

std::vector<StoredValue> values_samba_reads() {
    return {
        {"blank1.txt", " 0x22", hidden | archive},
        {"blank2.txt", "0x22 ", hidden | archive},
        {"noprefix.txt", "22", hidden | archive},
        {"zeros.txt", "0x000000022", hidden | archive},
        {"withnul.txt", std::string("0x23\0", 5), read_only | hidden | archive},
        {"version1.txt", samba_record(1, hidden | archive, "0x22"), hidden | archive},
        {"version2.txt", samba_record(2, system_file | archive, "0x24"), system_file | archive},
        {"version3.txt", samba_record(3, read_only | archive, "0x21"), read_only | archive},
        {"version4.txt", samba_record(4, hidden, ""), hidden},
        {"unmarked.txt", samba_record(3, hidden | archive, "0x20", 0x10), hidden | archive},
        {"oddtext.txt", samba_record(5, system_file, "odd"), system_file},
    };
}

}  // namespace

// Every value Samba reads, ATRSET reads the same way; a change keeps the
// value's form (a text stays a text, a record is updated in place), and
// Samba reads what ATRSET wrote.
TEST_F(SambaInterop, ValuesSambaReadsAreReadAndRewrittenInTheirForm) {
    std::vector<std::string> names;
    for (const StoredValue& v : values_samba_reads()) {
        make_file(at(v.file), 4);
        set_dosattrib(at(v.file), v.value);
        names.push_back(v.file);
    }
    const auto seen = samba_attributes(names);
    const ProgramRun listing = atrset({"*.*"});
    const auto listed = listed_files(listing.output);
    for (const StoredValue& v : values_samba_reads()) {
        SCOPED_TRACE(v.file);
        EXPECT_EQ(seen.at(v.file), v.word);
        EXPECT_EQ(listed.at(upper(v.file)).previous, atrset_letters(v.word)) << listing.output;
    }

    const ProgramRun change = atrset({"*.*", "/S+"});
    ASSERT_EQ(change.exit_code, 0) << change.errors;
    const auto changed = listed_files(change.output);
    const auto seen_after = samba_attributes(names);
    for (const StoredValue& v : values_samba_reads()) {
        SCOPED_TRACE(v.file);
        const int wanted = v.word | system_file;
        EXPECT_EQ(changed.at(upper(v.file)).next, atrset_letters(wanted)) << change.output;
        EXPECT_EQ(seen_after.at(v.file), wanted);
        const auto before = parsed(v.value);
        const auto after_value = dosattrib_of(at(v.file));
        const auto after = parsed(after_value);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->form, before->form);
        if (before->form == pc::dos::DosattribValue::Form::Binary) {
            EXPECT_EQ(after->version, before->version);
            EXPECT_EQ(after_value->substr(after->attribute_offset + 4), v.value.substr(before->attribute_offset + 4));
        }
    }
}

// A value that Samba cannot read either is left as it is.
TEST_F(SambaInterop, ValueNeitherReadsIsLeftAlone) {
    make_file(at("odd.txt"), 4);
    set_dosattrib(at("odd.txt"), "zz");
    const ProgramRun change = atrset({"odd.txt", "/H+"});
    EXPECT_NE(change.output.find("Attribute can not be changed"), std::string::npos) << change.output;
    EXPECT_EQ(dosattrib_of(at("odd.txt")), "zz");
}

// Samba's default "map readonly = no" keeps a client's read-only flag in
// its record alone, the mode writable. Any change that holds read-only
// makes the file read-only in its mode too, as DOS's call asks (/H+, and
// /A+ on an archive file, alike): Samba still shows it read-only, and
// clearing R with ATRSET clears it for both.
TEST_F(SambaInterop, ReadOnlyKeptInTheRecordAloneReachesTheModeWithAnyChange) {
    const auto put = samba.client("put " + local_file() + " kept.txt;setmode kept.txt +ra;"
                                  "put " + local_file() + " same.txt;setmode same.txt +ra");
    ASSERT_EQ(put.exit_code, 0) << put.output;
    ASSERT_EQ(file_mode(at("kept.txt")) & 0222, 0200u) << "Samba changed the mode";
    const mode_t mode_before = file_mode(at("kept.txt"));

    const ProgramRun change = atrset({"kept.txt", "/H+"});
    EXPECT_EQ(listed_files(change.output)["KEPT.TXT"].next, "RHA") << change.output;
    EXPECT_EQ(file_mode(at("kept.txt")), mode_before & ~0222u);
    EXPECT_EQ(samba_attributes({"kept.txt"}).at("kept.txt"), read_only | hidden | archive);

    const ProgramRun already = atrset({"same.txt", "/A+"});
    EXPECT_EQ(listed_files(already.output)["SAME.TXT"].next, "RA") << already.output;
    EXPECT_EQ(file_mode(at("same.txt")), mode_before & ~0222u);
    EXPECT_EQ(samba_attributes({"same.txt"}).at("same.txt"), read_only | archive);

    const ProgramRun clear = atrset({"kept.txt", "/R-"});
    EXPECT_EQ(listed_files(clear.output)["KEPT.TXT"].next, "HA") << clear.output;
    EXPECT_EQ(file_mode(at("kept.txt")) & 0200, 0200u);
    EXPECT_EQ(samba_attributes({"kept.txt"}).at("kept.txt"), hidden | archive);
}

// Samba's default "hide dot files = yes" shows every dot file hidden by
// its name, whatever its record says; ATRSET goes by the record once
// there is one, so after "/H-" the two disagree on purpose.
TEST_F(SambaInterop, DotFileStaysHiddenToSambaWhateverItsRecord) {
    make_file(at(".profile"), 3);
    EXPECT_EQ(listed_files(atrset({"*.*"}).output)["PROFIL~1"].previous, "HA");
    EXPECT_EQ(samba_attributes({".profile"}).at(".profile"), hidden);

    const ProgramRun change = atrset({"PROFIL~1", "/H-"});
    EXPECT_EQ(listed_files(change.output)["PROFIL~1"].next, "A") << change.output;
    EXPECT_EQ(dosattrib_of(at(".profile")), "0x20");
    EXPECT_EQ(samba_attributes({".profile"}).at(".profile"), hidden | archive);
}

// Linux lets nobody but the superuser write a user extended attribute of a
// file without write permission, so a Samba client acting as a normal user
// cannot change the attributes of a file with no write bit; clearing R
// with ATRSET gives the client its change back. smbd acts as a normal
// user here also when the suite runs as the superuser.
TEST(SambaInteropAsNormalUser, FileWithoutWriteBitsIsRefusedToSambaUntilReadOnlyIsCleared) {
    umask(022);
    SambaServer samba(SambaGuest::NormalUser);
    if (!samba.failure().empty())
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no Samba server to compare with: " << samba.failure();
    const std::string local = samba.share() + "/../local.bin";
    write_file(local, "made through Samba");
    const auto put = samba.client("put " + local + " ro.txt");
    ASSERT_EQ(put.exit_code, 0) << put.output;
    const std::string path = samba.share() + "/ro.txt";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    const auto refused = samba.client("setmode ro.txt +h");
    EXPECT_NE(refused.output.find("NT_STATUS_ACCESS_DENIED"), std::string::npos) << refused.output;

    nlohmann::json description;
    description["drives"]["C"] = samba.share();
    const ProgramRun cleared = run_program("atrset", {"ro.txt", "/R-"}, {description.dump()});
    EXPECT_EQ(listed_files(cleared.output)["RO.TXT"].next, "A") << cleared.output;
    EXPECT_EQ(file_mode(path) & 0200, 0200u);

    const auto changed = samba.client("setmode ro.txt +h");
    EXPECT_EQ(changed.output.find("NT_STATUS_"), std::string::npos) << changed.output;
    const auto shown = samba.client("allinfo ro.txt");
    const std::vector<int> words = allinfo_attributes(shown.output);
    ASSERT_EQ(words.size(), 1u) << shown.output;
    EXPECT_EQ(words[0] & 0x27, 0x22) << shown.output;
}
