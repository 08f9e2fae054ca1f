// ATRSET run by a normal user: the owner of a read-only file changes its
// hidden, system and archive attributes as under DOS (owner write is lent
// for the moment of the write and taken back), and a file someone else
// owns is refused with "Attribute can not be changed", unchanged. Run as
// the superuser, the test makes the files for a user of its own and runs
// the program under that user; run as a normal user, it runs the program
// as itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// Ids no account on a test machine is expected to hold.
constexpr AsUser test_user{54321, 54321};
constexpr uid_t other_owner = 54322;

struct OwnFileCase {
    const char* name;
    mode_t mode;
    const char* value;  // user.DOSATTRIB before; empty: none
    const char* change;
    const char* value_after;
    mode_t mode_after;
    const char* letters;  // previous and new, as the line shows them
};

void PrintTo(const OwnFileCase& c, std::ostream* out) { *out << c.name; }

class AtrsetNormalUser : public ::testing::TestWithParam<OwnFileCase> {
protected:
    void SetUp() override {
        umask(022);
        root = make_temp_directory();
        if (geteuid() == 0) {
            ASSERT_EQ(chown(root.c_str(), test_user.uid, test_user.gid), 0);
        }
    }

    // A file of the user that runs the program.
    void make_own_file(const std::string& name, mode_t mode, const std::string& value) {
        const std::string path = root + "/" + name;
        make_file(path, 5, mode);
        if (!value.empty()) set_dosattrib(path, value);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), test_user.uid, test_user.gid), 0);
        }
    }

    ProgramRun run(const std::vector<std::string>& arguments) {
        if (geteuid() == 0) return run_atrset_as(arguments, drive_description(root), test_user);
        return run_program("atrset", arguments, {nlohmann::json{{"drives", {{"C", root}}}}.dump()});
    }

    std::string root;
};

}  // namespace

TEST_P(AtrsetNormalUser, OwnerChangesOwnFile) {
    const OwnFileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(make_own_file("own.txt", c.mode, c.value));
    const ProgramRun result = run({"OWN.TXT", c.change});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(std::string("OWN.TXT        5            ") + c.letters + "\r\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Attribute can not be changed"), std::string::npos) << result.output;
    EXPECT_EQ(dosattrib_of(root + "/own.txt"), c.value_after);
    EXPECT_EQ(file_mode(root + "/own.txt"), c.mode_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtrsetNormalUser,
    ::testing::Values(OwnFileCase{"hidden_on_read_only", 0444, "", "/H+", "0x23", 0444, "RA            RHA"},
                      OwnFileCase{"system_on_read_only_with_value", 0444, "0x21", "/S+", "0x25", 0444,
                                  "RA            RSA"},
                      OwnFileCase{"archive_cleared_on_read_only", 0440, "0x21", "/A-", "0x1", 0440,
                                  "RA            R"},
                      OwnFileCase{"read_only_set", 0644, "", "/R+", "0x21", 0444, "A             RA"},
                      OwnFileCase{"read_only_cleared", 0444, "0x23", "/R-", "0x22", 0644, "RHA           HA"}),
    [](const ::testing::TestParamInfo<OwnFileCase>& info) { return std::string(info.param.name); });

// Only the owner may change a file's attributes, whatever its mode lets
// others do: a file anyone may write is refused as a read-only one is.
TEST_F(AtrsetNormalUser, FileOfAnotherOwnerIsRefusedUnchanged) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs the superuser";
    const struct {
        const char* name;
        mode_t mode;
        const char* letters;  // as listed
    } cases[] = {
        {"read_only", 0444, "RA"},
        {"anyone_may_write", 0666, "A"},
    };
    for (const auto& c : cases) {
        const std::string directory = root + "/" + c.name;
        make_directory(directory);
        ASSERT_EQ(chown(directory.c_str(), test_user.uid, test_user.gid), 0);
        for (const char* name : {"a.txt", "b.txt"}) {
            make_file(directory + "/" + name, 5, c.mode);
            ASSERT_EQ(chown((directory + "/" + name).c_str(), other_owner, other_owner), 0);
        }
        const FileState before = state_of(directory + "/a.txt");
        const std::string subdirectory = c.name;  // by its Linux name
        const ProgramRun refused = run({subdirectory + "\\*.TXT", "/H+"});
        EXPECT_EQ(refused.exit_code, 0) << c.name;
        EXPECT_NE(refused.output.find(std::string("A.TXT          5            ") + c.letters +
                                      "\r\nAttribute can not be changed\r\n\r\n"),
                  std::string::npos)
            << c.name << "\n" << refused.output;
        EXPECT_EQ(refused.output.find("B.TXT"), std::string::npos) << c.name;
        EXPECT_EQ(state_of(directory + "/a.txt"), before) << c.name;
        // Listing, or a change that changes nothing, is no change.
        const ProgramRun listed = run({subdirectory + "\\*.TXT", c.mode == 0444 ? "/R+" : "/R-"});
        const std::string previous = c.letters + std::string(14 - std::string(c.letters).size(), ' ');
        EXPECT_NE(listed.output.find("B.TXT          5            " + previous + c.letters + "\r\n"),
                  std::string::npos)
            << c.name << "\n" << listed.output;
        EXPECT_EQ(state_of(directory + "/a.txt"), before) << c.name;
    }
}

// The kernel drops the setgid bit from a mode set by a user outside the
// file's group, and nothing brings it back: a change that would set the
// mode (owner write lent, read-only set or cleared) is refused and the
// file left exactly as it was. In the file's group the bit stays.
TEST_F(AtrsetNormalUser, ChangeThatWouldDropSetgidIsRefusedUnchanged) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to a group its owner is not in needs the superuser";
    constexpr gid_t other_group = 54399;
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
        const char* change;
        const char* line;  // what the listing shows
        mode_t mode_after;
    } cases[] = {
        {"hidden_lends_owner_write", 02555, other_group, "/H+", "RA\r\nAttribute can not be changed", 02555},
        {"hidden_lends_owner_write_setuid_too", 06555, other_group, "/H+", "RA\r\nAttribute can not be changed", 06555},
        {"read_only_set", 02755, other_group, "/R+", "A\r\nAttribute can not be changed", 02755},
        {"read_only_cleared", 02555, other_group, "/R-", "RA\r\nAttribute can not be changed", 02555},
        {"hidden_in_the_files_group", 02555, test_user.gid, "/H+", "RA            RHA\r\n", 02555},
    };
    for (const auto& c : cases) {
        const std::string path = root + "/own.txt";
        make_file(path, 5, 0644);
        ASSERT_EQ(chown(path.c_str(), test_user.uid, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const FileState before = state_of(path);
        const ProgramRun result = run({"OWN.TXT", c.change});
        EXPECT_NE(result.output.find(std::string("OWN.TXT        5            ") + c.line), std::string::npos)
            << c.name << "\n" << result.output;
        EXPECT_EQ(file_mode(path), c.mode_after) << c.name;
        if (c.group == other_group) {
            EXPECT_EQ(state_of(path), before) << c.name;
        }
        unlink(path.c_str());
    }
}
