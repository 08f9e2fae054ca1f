// ATRSET on an SMB mount (the kernel's cifs client, SMB 3.1.1, against a
// Samba server of the test's own): the attributes it shows and sets are
// the server's own word, as smbclient's allinfo reads it, every change
// reaches it (clearing all four too, which the client cannot write as 0),
// nothing is left in a user.DOSATTRIB on the client's side, and what the
// server refuses answers code 5 with the word kept. It needs a kernel
// with cifs (the lab on Debian 12's kernel) and a temporary directory
// whose file system holds user.* extended attributes, where Samba keeps
// its words; elsewhere it skips, saying why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/cifs_mount.hpp"
#include "support/dos_files.hpp"
#include "support/run_program.hpp"
#include "support/samba_server.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

// What Samba answers for a file with none of the attributes.
constexpr int samba_normal = 0x80;

// A word given by smbclient's setmode, what ATRSET is asked, the word after.
struct ServerChange {
    const char* name;  // an 8.3 name, which DOS gives as it is
    const char* set_before;  // setmode's letters, after all four are cleared
    std::vector<std::string> switches;
    int after;
};

class SmbStore : public ::testing::Test {
protected:
    void start(SambaGuest guest, SambaAttributeSettings attributes = SambaAttributeSettings::in_record()) {
        if (geteuid() != 0) GTEST_SKIP() << "mounting an SMB share needs the superuser";
        server = std::make_unique<SambaServer>(guest, attributes);
        if (!server->failure().empty()) GTEST_SKIP() << "no Samba server to try: " << server->failure();
        if (attributes.in_record_alone() && setxattr(server->share().c_str(), "user.q7probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the temporary directory holds no user.* extended attributes (tmpfs before Linux 6.6), "
                            "where Samba keeps its words: point TMPDIR elsewhere";
        removexattr(server->share().c_str(), "user.q7probe");
    }

    // Mounted only once the server's words are set: the client reads them fresh.
    void mount() {
        share = std::make_unique<CifsMount>(*server);
        if (!share->failure().empty()) GTEST_SKIP() << "no SMB mount to try: " << share->failure();
    }

    void set_on_server(const std::string& name, const std::string& letters) {
        std::string commands = "setmode " + name + " -rsha";
        if (!letters.empty()) commands += ";setmode " + name + " +" + letters;
        const ProgramRun run = server->client(commands);
        ASSERT_EQ(run.exit_code, 0) << run.output;
    }

    int word_on_server(const std::string& name) { return word_by_allinfo(*server, name); }

    ProgramRun atrset(const std::vector<std::string>& arguments) {
        nlohmann::json description;
        description["drives"]["C"] = share->root();
        return run_program("atrset", arguments, {description.dump()});
    }

    std::unique_ptr<SambaServer> server;
    std::unique_ptr<CifsMount> share;
};

const std::vector<ServerChange> server_changes{
    {"hset.txt", "a", {"/H+"}, hidden | archive},
    {"hclear.txt", "h", {"/H-"}, samba_normal},
    {"sclear.txt", "sa", {"/S-"}, archive},
    {"aset.txt", "", {"/A+"}, archive},
    {"aclear.txt", "a", {"/A-"}, samba_normal},
    {"rhset.txt", "a", {"/R+", "/H+"}, read_only | hidden | archive},
    {"none.txt", "rhsa", {"/-"}, samba_normal},
    {"rclear.txt", "r", {"/R-"}, samba_normal},
};

}  // namespace

TEST_F(SmbStore, WhatTheServerKeepsAtrsetShowsAndSets) {
    ASSERT_NO_FATAL_FAILURE(start(SambaGuest::TestsUser));
    if (IsSkipped()) return;
    const std::map<std::string, std::string> kept{
        {"wa.txt", "a"}, {"wh.txt", "h"}, {"wr.txt", "r"}, {"wrhs.txt", "rhs"}, {"ws.txt", "s"}, {".dot", "a"}};
    for (const auto& [name, letters] : kept) {
        make_file(server->share() + "/" + name, 1);
        ASSERT_NO_FATAL_FAILURE(set_on_server(name, letters));
    }
    for (const ServerChange& c : server_changes) {
        make_file(server->share() + "/" + c.name, 2);
        ASSERT_NO_FATAL_FAILURE(set_on_server(c.name, c.set_before));
    }
    ASSERT_NO_FATAL_FAILURE(mount());
    if (IsSkipped()) return;

    auto listed = listed_files(atrset({"w*.txt"}).output);
    EXPECT_EQ(listed["WA.TXT"].previous, "A");
    EXPECT_EQ(listed["WH.TXT"].previous, "H");
    EXPECT_EQ(listed["WR.TXT"].previous, "R");
    EXPECT_EQ(listed["WRHS.TXT"].previous, "RHS");
    EXPECT_EQ(listed["WS.TXT"].previous, "S");
    // No guess from the name: a dot file is what the server says (Samba's
    // "hide dot files" adds H).
    EXPECT_EQ(listed_files(atrset({"DOT~1"}).output)["DOT~1"].previous,
              atrset_letters(word_on_server(".dot") & dos_bits));

    for (const ServerChange& c : server_changes) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{c.name};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const ProgramRun run = atrset(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        EXPECT_EQ(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
        EXPECT_EQ(word_on_server(c.name), c.after);
        EXPECT_FALSE(dosattrib_of(share->root() + "/" + c.name));
    }
}

// Samba acting as a normal user for its guests cannot change a file that
// user may not write on the server (the superuser's, mode 644): the change answers code 5, the word
// stays, and the run ends there.
TEST_F(SmbStore, WhatTheServerRefusesIsCodeFiveWithTheWordKept) {
    ASSERT_NO_FATAL_FAILURE(start(SambaGuest::NormalUser));
    if (IsSkipped()) return;
    make_file(server->share() + "/a.txt", 1, 0644);
    make_file(server->share() + "/b.txt", 1, 0644);
    ASSERT_NO_FATAL_FAILURE(mount());
    if (IsSkipped()) return;
    const int before = word_on_server("a.txt");

    const ProgramRun run = atrset({"*.*", "/H+"});
    EXPECT_NE(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
    auto listed = listed_files(run.output);
    EXPECT_EQ(listed["A.TXT"].next, "") << run.output;
    EXPECT_EQ(listed.count("B.TXT"), 0u) << run.output;
    EXPECT_EQ(word_on_server("a.txt"), before);
}

// Samba keeping attributes on the mode alone takes a change of read-only
// and hidden, keeps read-only and drops hidden: the change answers code 5
// and the old word is put back, read-only cleared again on the server.
TEST_F(SmbStore, ChangeTheServerKeepsInPartIsPutBack) {
    ASSERT_NO_FATAL_FAILURE(start(SambaGuest::TestsUser, SambaAttributeSettings::on_the_mode_alone()));
    if (IsSkipped()) return;
    make_file(server->share() + "/a.txt", 1, 0644);
    ASSERT_NO_FATAL_FAILURE(mount());
    if (IsSkipped()) return;
    const int before = word_on_server("a.txt");
    ASSERT_EQ(before & read_only, 0);

    const ProgramRun run = atrset({"a.txt", "/R+", "/H+"});
    EXPECT_NE(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
    EXPECT_EQ(listed_files(run.output)["A.TXT"].next, "") << run.output;
    EXPECT_EQ(word_on_server("a.txt"), before);
    EXPECT_EQ(file_mode(server->share() + "/a.txt"), 0644u);
}
