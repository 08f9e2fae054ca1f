// ATRSET on an SMB mount of the kernel's cifs client, served by Samba in
// the lab: R, H, S and A are the server's attribute word, listed as the
// server keeps it and changed on the server, as smbclient reads it back;
// a change the server refuses is reported so and leaves the word as it
// was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/cifs_mount.hpp"
#include "support/dos_files.hpp"
#include "support/lab_guest.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/samba_server.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

struct WordCase {
    const char* name;
    int before;                         // the server's DOS bits
    std::vector<std::string> switches;  // none: a listing
    int after;
    const char* previous;
    const char* next;
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }

ProgramRun atrset(const std::string& root, const std::vector<std::string>& arguments) {
    return run_program("atrset", arguments, {nlohmann::json{{"drives", {{"C", root}}}}.dump()});
}

void skip_without(const CifsMount& share) {
    if (!inside_lab()) GTEST_SKIP() << share.failure();
    if (!share.failure().empty()) Q7_SKIP_FOR_WANT_OF(Want::Installed) << share.failure();
}

// One server for every case, since one takes seconds to start in the
// lab; each case has a file of its own, which the client has never seen.
class SmbDriveWord : public ::testing::TestWithParam<WordCase> {
protected:
    static void SetUpTestSuite() {
        shared_server = std::make_unique<SambaServer>();
        shared_share = std::make_unique<CifsMount>(*shared_server);
    }
    static void TearDownTestSuite() {
        shared_share.reset();
        shared_server.reset();
    }

    void SetUp() override {
        umask(022);
        skip_without(share);
    }

    static inline std::unique_ptr<SambaServer> shared_server;
    static inline std::unique_ptr<CifsMount> shared_share;
    static inline int cases_run = 0;
    const SambaServer& server = *shared_server;
    const CifsMount& share = *shared_share;
    const std::string file = "f" + std::to_string(++cases_run) + ".txt";
    const std::string dos_name = upper(file);
};

class SmbDriveRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        skip_without(share);
    }
    // The server serves the share as nobody, so that it refuses to change
    // a file only root may write.
    SambaServer server{SambaGuest::NormalUser};
    CifsMount share{server};
};

}  // namespace

TEST_P(SmbDriveWord, TheServersWordIsListedAndChanged) {
    const WordCase& c = GetParam();
    make_file(share.root() + "/" + file, 4);
    ASSERT_TRUE(set_bits_by_setmode(server, file, c.before));

    std::vector<std::string> arguments{file};
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    const ProgramRun run = atrset(share.root(), arguments);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
    const auto listed = listed_files(run.output);
    ASSERT_TRUE(listed.count(dos_name)) << run.output;
    EXPECT_EQ(listed.at(dos_name).previous, c.previous) << run.output;
    EXPECT_EQ(listed.at(dos_name).next, c.next) << run.output;
    // With none of the four, the server answers NORMAL (80h).
    EXPECT_EQ(word_by_allinfo(server, file), c.after ? c.after : 0x80);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmbDriveWord,
    ::testing::Values(WordCase{"archive_listed", 0x20, {}, 0x20, "A", "A"},
                      WordCase{"hidden_listed", 0x02, {}, 0x02, "H", "H"},
                      WordCase{"read_only_listed", 0x01, {}, 0x01, "R", "R"},
                      WordCase{"read_only_hidden_system_listed", 0x07, {}, 0x07, "RHS", "RHS"},
                      WordCase{"system_listed", 0x04, {}, 0x04, "S", "S"},
                      WordCase{"hidden_set", 0x20, {"/H+"}, 0x22, "A", "HA"},
                      WordCase{"hidden_cleared", 0x22, {"/H-"}, 0x20, "HA", "A"},
                      WordCase{"system_cleared", 0x24, {"/S-"}, 0x20, "SA", "A"},
                      WordCase{"read_only_cleared", 0x21, {"/R-"}, 0x20, "RA", "A"},
                      WordCase{"read_only_and_system_set", 0x20, {"/R+", "/S+"}, 0x25, "A", "RSA"},
                      WordCase{"archive_cleared", 0x22, {"/A-"}, 0x02, "HA", "H"},
                      WordCase{"all_cleared", 0x27, {"/-"}, 0x00, "RHSA", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file only root may write, served as nobody: the server refuses every
// change, and its word stays as it was, R included.
TEST_F(SmbDriveRefusal, ChangeTheServerRefusesLeavesItsWordAsItWas) {
    // Made through the share, the file is nobody's until given to root.
    make_file(share.root() + "/locked.txt", 2);
    ASSERT_TRUE(set_bits_by_setmode(server, "locked.txt", 0x21));
    ASSERT_EQ(chown((server.share() + "/locked.txt").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((server.share() + "/locked.txt").c_str(), 0644), 0);
    for (const char* change : {"/R-", "/H+", "/A-"}) {
        SCOPED_TRACE(change);
        const ProgramRun run = atrset(share.root(), {"locked.txt", change});
        EXPECT_NE(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
        EXPECT_EQ(word_by_allinfo(server, "locked.txt"), 0x21);
    }
}
