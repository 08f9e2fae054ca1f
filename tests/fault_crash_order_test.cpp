// An attribute change stopped between its writes, in a process of its own
// that sends itself the signal there: SIGKILL leaves the file as it was,
// as asked, or showing read-only with the other write still to do, and
// the same change run again completes it: also where the record alone
// came to say read-only, since a change that holds read-only takes the
// write bits from the mode. An ending signal that comes while the owner's write bit
// is lent waits until the bit is taken back. A change that lends owner
// write runs as a normal user: under the superuser, as a user of the
// test's own.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
constexpr uid_t test_user = 54331;
constexpr gid_t test_group = 54331;

struct StoppedChange {
    const char* name;
    mode_t mode;
    const char* record;  // empty: none
    uint16_t cx;         // what the program asks for the file it was shown
    bool lends;          // owner write is lent: run as a normal user
    ChangeStep step;
    int signal;
    mode_t mode_stopped;  // as the stopped run leaves it
    const char* record_stopped;
    mode_t mode_after;    // after the same change run again
    const char* record_after;
};

void PrintTo(const StoppedChange& c, std::ostream* out) { *out << c.name; }

class FaultCrashOrder : public DosDrive, public testing::WithParamInterface<StoppedChange> {
protected:
    // The search and the change, as the program makes them.
    uint16_t search_and_change(uint16_t cx) {
        const uint16_t found = call_dos(0x4E00, 0x27, "F.TXT");
        return found ? found : call_dos(0x4301, cx, "F.TXT");
    }

    // The change in a child process armed to send itself the signal at
    // the step; its exit code or 128 + the signal that ended it.
    int stopped_run(const StoppedChange& c) {
        const pid_t child = fork();
        if (child == 0) {
            if (c.lends && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(test_group) != 0 || setuid(test_user) != 0))
                _exit(126);
            boot_on_drive();
            stop_changes_at(StopAt{c.step, c.signal});
            _exit(search_and_change(c.cx) == 0 ? 0 : 125);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
};

}  // namespace

TEST_P(FaultCrashOrder, StoppedBetweenItsWritesTheFileCanBeCompleted) {
    const StoppedChange& c = GetParam();
    make_file(at("f.txt"), 3, c.mode);
    if (*c.record) set_dosattrib(at("f.txt"), c.record);
    if (c.lends && geteuid() == 0) {
        ASSERT_EQ(chown(root.c_str(), test_user, test_group), 0);
        ASSERT_EQ(chown(at("f.txt").c_str(), test_user, test_group), 0);
    }

    EXPECT_EQ(stopped_run(c), 128 + c.signal) << "the change did not stop at its step";
    EXPECT_EQ(file_mode(at("f.txt")), c.mode_stopped);
    EXPECT_EQ(dosattrib_of(at("f.txt")).value_or(""), c.record_stopped);

    boot_on_drive();
    EXPECT_EQ(search_and_change(c.cx), 0);
    EXPECT_EQ(file_mode(at("f.txt")), c.mode_after);
    EXPECT_EQ(dosattrib_of(at("f.txt")).value_or(""), c.record_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultCrashOrder,
    testing::Values(
        // Setting read-only: the record first, while the file may be written.
        StoppedChange{"read_only_set_killed_after_the_record", 0644, "", 0x21, false, ChangeStep::RecordWritten,
                      SIGKILL, 0644, "0x21", 0444, "0x21"},
        StoppedChange{"read_only_and_hidden_set_killed_after_the_record", 0644, "0x20", 0x23, false,
                      ChangeStep::RecordWritten, SIGKILL, 0644, "0x23", 0444, "0x23"},
        // Clearing it: the mode first, after which the record may be written.
        StoppedChange{"read_only_cleared_killed_after_the_mode", 0444, "0x21", 0x20, false, ChangeStep::ModeWritten,
                      SIGKILL, 0644, "0x21", 0644, "0x20"},
        // Hidden on a read-only file by its owner: the record is written
        // with owner write lent; killed before the bit is taken back.
        StoppedChange{"hidden_on_read_only_killed_with_owner_write_lent", 0444, "0x21", 0x23, true,
                      ChangeStep::RecordWritten, SIGKILL, 0644, "0x23", 0444, "0x23"},
        // An ending signal while owner write is lent waits until it is
        // taken back: the run ends with the file as asked.
        StoppedChange{"terminated_while_owner_write_is_lent", 0444, "", 0x23, true, ChangeStep::WriteBitLent,
                      SIGTERM, 0444, "0x23", 0444, "0x23"},
        StoppedChange{"hung_up_while_owner_write_is_lent", 0440, "0x21", 0x25, true, ChangeStep::WriteBitLent,
                      SIGHUP, 0440, "0x25", 0440, "0x25"}),
    [](const testing::TestParamInfo<StoppedChange>& info) { return std::string(info.param.name); });

// A run stopped inside a file's lock, then the owner's read bit taken away
// (the mode a search sees decides nothing): a second run over the file
// waits for that same lock and is refused after a moment, and when the
// first goes on, nothing either reported done is lost. The second run
// opens a file its owner may not read: the superuser only.
TEST_F(FaultCrashOrder, OneLockPerFileWhateverItsModeDoesMeanwhile) {
    if (geteuid() != 0) GTEST_SKIP() << "a file without its owner's read bit can be changed by the superuser only";
    make_file(at("f.txt"), 3, 0644);
    const pid_t first = fork();
    if (first == 0) {
        boot_on_drive();
        stop_changes_at(StopAt{ChangeStep::Locked, SIGSTOP});
        _exit(search_and_change(0x22) == 0 ? 0 : 125);
    }
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first run did not stop inside the lock";

    ASSERT_EQ(chmod(at("f.txt").c_str(), 0244), 0);
    boot_on_drive();
    const uint16_t second = search_and_change(0x24);
    kill(first, SIGCONT);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(second, 5) << "the second run did not wait for the first one's lock";
    const long word = std::strtol(dosattrib_of(at("f.txt")).value_or("0").c_str(), nullptr, 16);
    EXPECT_TRUE(word & 0x02) << "the first run's change was lost";
    if (second == 0) {
        EXPECT_TRUE(word & 0x04) << "the second run's change was lost";
    }
}
