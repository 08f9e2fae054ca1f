// A file its owner's run found, then given to another owner before the
// change: after the search, or once the change holds the file's lock. The
// change is refused (access denied) and the file left as it was: only the
// owner of the file as held may change it. The run is a user of the
// test's own; giving a file away needs the superuser.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "pc/dos/change_steps.hpp"
#include "support/change_steps.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"

using pc::dos::ChangeStep;
using namespace q7test;

namespace {

// Ids no account on a test machine is expected to hold.
constexpr uid_t test_user = 54341;
constexpr gid_t test_group = 54341;
constexpr uid_t new_owner = 54342;

struct GivenAway {
    const char* name;
    bool inside_the_lock;  // else between the search and the change
    mode_t mode;
    uint16_t cx;
};

void PrintTo(const GivenAway& c, std::ostream* out) { *out << c.name; }

class FaultGivenAway : public DosDrive, public testing::WithParamInterface<GivenAway> {};

}  // namespace

TEST_P(FaultGivenAway, FileGivenAwayBeforeTheChangeIsRefusedUnchanged) {
    const GivenAway& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs the superuser";
    make_file(at("f.txt"), 3, c.mode);
    ASSERT_EQ(chown(root.c_str(), test_user, test_group), 0);
    ASSERT_EQ(chown(at("f.txt").c_str(), test_user, test_group), 0);

    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(test_group) != 0 || setuid(test_user) != 0) _exit(126);
        boot_on_drive();
        if (call_dos(0x4E00, 0x27, "F.TXT") != 0) _exit(125);
        if (c.inside_the_lock) stop_changes_at(StopAt{ChangeStep::Locked, SIGSTOP});
        else raise(SIGSTOP);
        _exit(call_dos(0x4301, c.cx, "F.TXT"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the run did not stop where the file is given away";
    ASSERT_EQ(chown(at("f.txt").c_str(), new_owner, test_group), 0);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5) << "not refused with access denied";
    EXPECT_EQ(file_mode(at("f.txt")), c.mode);
    EXPECT_EQ(dosattrib_of(at("f.txt")), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultGivenAway,
    // Files anyone may write, so that the kernel alone would let the
    // record be written.
    testing::Values(GivenAway{"hidden_given_away_after_the_search", false, 0666, 0x22},
                    GivenAway{"read_only_given_away_after_the_search", false, 0666, 0x21},
                    GivenAway{"hidden_given_away_inside_the_lock", true, 0666, 0x22},
                    GivenAway{"system_given_away_inside_the_lock", true, 0666, 0x24}),
    [](const testing::TestParamInfo<GivenAway>& info) { return std::string(info.param.name); });
