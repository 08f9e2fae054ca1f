// On the built-in C: the current directory is the shell's directory
// itself, held from start, never its name looked up again: a directory
// whose Linux name holds backslashes, a mount over the directory's name,
// or its owner renaming it away and putting a link to another directory
// in its place while the superuser's run goes on never steer
// `atrset *.* /H+` to files nobody named. Each run sees a root of the
// test's own (support/own_root.hpp) with a victim directory /victim.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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
constexpr uid_t test_user = 54361;
constexpr gid_t test_group = 54361;

// Runs of the superuser's ATRSET against the owner's renames.
constexpr int race_runs = 400;

enum class Runner { Superuser, NormalUser };

struct BackslashCase {
    const char* name;
    const char* directory;  // one Linux name below /work
    Runner runner;
};

void PrintTo(const BackslashCase& c, std::ostream* out) { *out << c.name; }

struct MountCase {
    const char* name;
    Runner runner;
};

void PrintTo(const MountCase& c, std::ostream* out) { *out << c.name; }

// Only the superuser is sure to be let make a root of its own: a normal
// user needs user namespaces, which a kernel setting may refuse.
#define SKIP_FOR_WANT_OF_A_ROOT(run) \
    Q7_SKIP_FOR_WANT_OF(Want::InstalledAsRoot) << "no root of the test's own here: " << (run).output

bool skipped_for(Runner runner) { return runner == Runner::Superuser && geteuid() != 0; }

[[noreturn]] void exec_atrset(const std::vector<std::string>& arguments) {
    unsetenv("Q7_MACHINE");
    exec_program("/q7/atrset", arguments, "atrset");
    give_up(1, "start /q7/atrset");
}

class FaultHeldWorkingDirectory : public testing::Test {
protected:
    void SetUp() override {
        umask(022);
        root = make_temp_directory();
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        make_directory(root + "/q7");
        std::filesystem::copy_file(std::string(Q7_BIN_DIR) + "/atrset", root + "/q7/atrset");
        ASSERT_EQ(chmod((root + "/q7/atrset").c_str(), 0755), 0);
        make_directory(root + "/victim");
        make_file(root + "/victim/victim.txt", 5, 0644);
    }

    // Hands paths below the test's root to the test's user, when the
    // superuser runs the suite for a normal user.
    void give_to_user(const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            EXPECT_EQ(chown((root + path).c_str(), test_user, test_group), 0) << path;
    }

    // `inside` runs in a child within the test's root, its output on the
    // pipe read back here; it ends by starting a program or giving up.
    ProgramRun run_inside(const std::function<void()>& inside) {
        return run_child([&] {
            enter_own_root(root, 1);
            inside();
        });
    }

    void expect_victim_untouched(const ProgramRun& run) {
        EXPECT_EQ(run.output.find("VICTIM.TXT"), std::string::npos) << run.output;
        EXPECT_EQ(file_mode(root + "/victim/victim.txt"), 0644u) << "the victim's file was changed";
        EXPECT_FALSE(dosattrib_of(root + "/victim/victim.txt").has_value()) << "the victim's file was changed";
    }

    std::string root;
};

void become_user_if(bool become) {
    if (become && (setgroups(0, nullptr) != 0 || setgid(test_group) != 0 || setuid(test_user) != 0))
        give_up(1, "become the test's user");
}

class BackslashNames : public FaultHeldWorkingDirectory, public testing::WithParamInterface<BackslashCase> {};

class MountOverName : public FaultHeldWorkingDirectory, public testing::WithParamInterface<MountCase> {};

}  // namespace

// A backslash is part of a Linux name, never a separator of the shell's
// directory: its own file is listed and changed, not the victim's.
TEST_P(BackslashNames, NameStaysOneDirectory) {
    const BackslashCase& c = GetParam();
    if (skipped_for(c.runner)) GTEST_SKIP() << "runs the program as the superuser";
    const std::string directory = std::string("/work/") + c.directory;
    make_directory(root + "/work");
    make_directory(root + "/work/x");  // what the name would climb out of, read as a path
    make_directory(root + directory);
    make_file(root + directory + "/own.txt", 3, 0644);
    const bool become_user = c.runner == Runner::NormalUser && geteuid() == 0;
    if (become_user) give_to_user({"/work", "/work/x", directory, directory + "/own.txt"});

    const ProgramRun run = run_inside([&] {
        become_user_if(become_user);
        if (chdir(directory.c_str()) != 0) give_up(1, "enter " + directory);
        exec_atrset({"*.*", "/H+"});
    });
    if (run.exit_code == setup_failed) SKIP_FOR_WANT_OF_A_ROOT(run);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("OWN.TXT"), std::string::npos) << run.output;
    EXPECT_TRUE(dosattrib_of(root + directory + "/own.txt").has_value()) << "the directory's own file is unchanged";
    expect_victim_untouched(run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackslashNames,
    testing::Values(BackslashCase{"one_level_up_superuser", "x\\..\\..\\victim", Runner::Superuser},
                    BackslashCase{"one_level_up_normal_user", "x\\..\\..\\victim", Runner::NormalUser},
                    BackslashCase{"past_the_root_superuser", "x\\..\\..\\..\\..\\victim", Runner::Superuser},
                    BackslashCase{"past_the_root_normal_user", "x\\..\\..\\..\\..\\victim", Runner::NormalUser}),
    [](const testing::TestParamInfo<BackslashCase>& info) { return std::string(info.param.name); });

// A directory mounted over the shell's directory's name: the name leads
// elsewhere, so the current directory has no name and neither the files
// beneath the mount nor those over it are changed.
TEST_P(MountOverName, NameLeadingElsewhereIsNotFound) {
    const MountCase& c = GetParam();
    if (skipped_for(c.runner)) GTEST_SKIP() << "runs the program as the superuser";
    make_directory(root + "/bm");
    make_directory(root + "/bm/under");
    make_directory(root + "/bm/over");
    make_file(root + "/bm/under/under.txt", 3, 0644);
    make_file(root + "/bm/over/over.txt", 3, 0644);
    const bool become_user = c.runner == Runner::NormalUser && geteuid() == 0;
    if (become_user) give_to_user({"/bm/under/under.txt", "/bm/over/over.txt"});

    const ProgramRun run = run_inside([&] {
        if (chdir("/bm/under") != 0) give_up(1, "enter /bm/under");
        if (mount("/bm/over", "/bm/under", nullptr, MS_BIND, nullptr) != 0) give_up(1, "bind /bm/over");
        become_user_if(become_user);
        exec_atrset({"*.*", "/H+"});
    });
    if (run.exit_code == setup_failed) SKIP_FOR_WANT_OF_A_ROOT(run);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("\r\nPath Not Found\r\nNo Files match:  \r\n"), std::string::npos) << run.output;
    for (const char* file : {"/bm/under/under.txt", "/bm/over/over.txt"})
        EXPECT_FALSE(dosattrib_of(root + file).has_value()) << file << " was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, MountOverName,
                         testing::Values(MountCase{"superuser", Runner::Superuser},
                                         MountCase{"normal_user", Runner::NormalUser}),
                         [](const testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

// The owner of the superuser's current directory renames it away and
// puts a link to the victim's directory in its place, and back, again and
// again, while the superuser runs ATRSET there: no run reaches the
// victim's file.
TEST_F(FaultHeldWorkingDirectory, OwnersRenameAndLinkRaceNeverReachesVictim) {
    if (geteuid() != 0) GTEST_SKIP() << "the superuser's runs are the target";
    make_directory(root + "/race");
    make_directory(root + "/race/cwd");
    make_file(root + "/race/cwd/own.txt", 3, 0644);
    give_to_user({"/race", "/race/cwd", "/race/cwd/own.txt"});

    const ProgramRun run = run_inside([&] {
        const int held = open("/race/cwd", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (held < 0) give_up(1, "hold /race/cwd");
        const pid_t owner = fork();
        if (owner == 0) {
            become_user_if(true);
            for (;;) {
                if (rename("/race/cwd", "/race/away") == 0) {
                    if (symlink("/victim", "/race/cwd") == 0) unlink("/race/cwd");
                    rename("/race/away", "/race/cwd");
                }
            }
        }
        int runs_done = 0;
        for (int i = 0; i < race_runs; ++i) {
            const pid_t runner = fork();
            if (runner == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                if (fchdir(held) != 0) _exit(setup_failed);
                exec_atrset({"*.*", "/H+"});
            }
            int status = 0;
            if (runner > 0 && waitpid(runner, &status, 0) == runner && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
                ++runs_done;
        }
        kill(owner, SIGKILL);
        waitpid(owner, nullptr, 0);
        const std::string done = "runs " + std::to_string(runs_done) + "\n";
        [[maybe_unused]] const ssize_t written = write(1, done.data(), done.size());
        _exit(0);
    });
    if (run.exit_code == setup_failed) SKIP_FOR_WANT_OF_A_ROOT(run);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "runs " + std::to_string(race_runs) + "\n");
    expect_victim_untouched(run);
}
