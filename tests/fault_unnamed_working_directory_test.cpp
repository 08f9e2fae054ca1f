// The built-in C: is the host's root and its current directory the
// shell's. When the shell's directory has no name to give (it was
// deleted, or lies deeper than PATH_MAX), a path relative to it is not
// found: `atrset *.* /R+` there says "Path Not Found" and changes nothing,
// least of all the files of the root. The run sees a root of the test's
// own (support/own_root.hpp) holding a file of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/own_root.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// Ids no account on a test machine is expected to hold.
constexpr uid_t test_user = 54351;
constexpr gid_t test_group = 54351;

enum class Lost { Deleted, DeeperThanPathMax };
enum class Runner { Superuser, NormalUser };

struct LostDirectoryCase {
    const char* name;
    Lost lost;
    Runner runner;
    const char* spec;
    bool path_not_found;  // else the root's file is listed and changed
};

void PrintTo(const LostDirectoryCase& c, std::ostream* out) { *out << c.name; }

// 45 names of 100 characters: 4,545 bytes below /work, past PATH_MAX.
constexpr int deep_levels = 45;
const std::string deep_name(100, 'd');

class FaultUnnamedWorkingDirectory : public testing::TestWithParam<LostDirectoryCase> {
protected:
    void SetUp() override {
        umask(022);
        root = make_temp_directory();
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        make_file(root + "/victim.txt", 5, 0644);
        make_directory(root + "/q7");
        std::filesystem::copy_file(std::string(Q7_BIN_DIR) + "/atrset", root + "/q7/atrset");
        ASSERT_EQ(chmod((root + "/q7/atrset").c_str(), 0755), 0);
        make_directory(root + "/work");
        make_directory(root + "/work/gone");
        make_deep_directories();
    }

    void TearDown() override { remove_deep_directories(); }

    // /work/dddd.../dddd..., made and removed one name at a time: no path
    // to its bottom fits in PATH_MAX.
    void make_deep_directories() {
        int at = open((root + "/work").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < deep_levels && at >= 0; ++level) {
            const int made = mkdirat(at, deep_name.c_str(), 0755);
            const int next = made == 0 ? openat(at, deep_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
            close(at);
            at = next;
        }
        ASSERT_GE(at, 0) << "cannot make the deep directories";
        close(at);
    }

    void remove_deep_directories() {
        std::vector<int> chain{open((root + "/work").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        while (chain.back() >= 0 && int(chain.size()) <= deep_levels)
            chain.push_back(openat(chain.back(), deep_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (size_t i = chain.size(); i-- > 0;) {
            if (chain[i] < 0) continue;
            if (i + 1 < chain.size()) unlinkat(chain[i], deep_name.c_str(), AT_REMOVEDIR);
            close(chain[i]);
        }
    }

    // ATRSET with `arguments` on the built-in PC, in its own root, from a
    // current directory that has no name; under the test's own user
    // when the superuser runs the suite and the case wants a normal user.
    ProgramRun run_lost(const LostDirectoryCase& c, const std::vector<std::string>& arguments) {
        const bool become_user = c.runner == Runner::NormalUser && geteuid() == 0;
        if (become_user) {
            EXPECT_EQ(chown((root + "/victim.txt").c_str(), test_user, test_group), 0);
            EXPECT_EQ(chown((root + "/work").c_str(), test_user, test_group), 0);
            EXPECT_EQ(chown((root + "/work/gone").c_str(), test_user, test_group), 0);
        }
        return run_child([&] {
            enter_own_root(root, 1);
            if (become_user && (setgroups(0, nullptr) != 0 || setgid(test_group) != 0 || setuid(test_user) != 0))
                give_up(1, "become the test's user");
            if (c.lost == Lost::Deleted) {
                if (chdir("/work/gone") != 0 || rmdir("/work/gone") != 0) give_up(1, "delete the directory");
            } else {
                if (chdir("/work") != 0) give_up(1, "enter /work");
                for (int level = 0; level < deep_levels; ++level)
                    if (chdir(deep_name.c_str()) != 0) give_up(1, "go down");
            }
            unsetenv("Q7_MACHINE");
            exec_program("/q7/atrset", arguments, "atrset");
            give_up(1, "start /q7/atrset");
        });
    }

    std::string root;
};

}  // namespace

TEST_P(FaultUnnamedWorkingDirectory, RelativePathsAreNotFoundNeverTheRoot) {
    const LostDirectoryCase& c = GetParam();
    if (c.runner == Runner::Superuser && geteuid() != 0) GTEST_SKIP() << "runs the program as the superuser";
    const ProgramRun run = run_lost(c, {c.spec, "/R+"});
    // Only the superuser is sure to be let make the root: a normal user
    // needs user namespaces, which a kernel setting may refuse.
    if (run.exit_code == setup_failed)
        Q7_SKIP_FOR_WANT_OF(Want::InstalledAsRoot) << "no root of the test's own here: " << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    if (c.path_not_found) {
        EXPECT_NE(run.output.find("\r\nPath Not Found\r\nNo Files match:  \r\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("VICTIM.TXT"), std::string::npos) << run.output;
        EXPECT_EQ(file_mode(root + "/victim.txt"), 0644u) << "the root's file was changed";
        EXPECT_FALSE(dosattrib_of(root + "/victim.txt").has_value()) << "the root's file was changed";
    } else {
        EXPECT_NE(run.output.find("VICTIM.TXT"), std::string::npos) << run.output;
        EXPECT_EQ(file_mode(root + "/victim.txt"), 0444u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultUnnamedWorkingDirectory,
    testing::Values(
        LostDirectoryCase{"deleted_by_the_superuser", Lost::Deleted, Runner::Superuser, "*.*", true},
        LostDirectoryCase{"deleted_by_a_normal_user", Lost::Deleted, Runner::NormalUser, "*.*", true},
        LostDirectoryCase{"deleted_drive_letter_alone", Lost::Deleted, Runner::NormalUser, "C:*.*", true},
        LostDirectoryCase{"deeper_than_path_max_superuser", Lost::DeeperThanPathMax, Runner::Superuser, "*.*", true},
        LostDirectoryCase{"deeper_than_path_max_normal_user", Lost::DeeperThanPathMax, Runner::NormalUser, "*.*",
                          true},
        // A path from the drive's root still leads where it names.
        LostDirectoryCase{"deleted_root_named", Lost::Deleted, Runner::NormalUser, "C:\\*.*", false},
        LostDirectoryCase{"deeper_than_path_max_root_named", Lost::DeeperThanPathMax, Runner::Superuser, "\\*.*",
                          false}),
    [](const testing::TestParamInfo<LostDirectoryCase>& info) { return std::string(info.param.name); });
