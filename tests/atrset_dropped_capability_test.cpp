// The superuser without CAP_FSETID (dropped from its bounding set, as
// setpriv or capsh leave it) is, for the setgid bit, a user like any
// other: the kernel drops the bit from a mode it sets on a file of a group
// it is not in. ATRSET then refuses a change that would set the mode and
// leaves the file exactly as it was; in the file's group, or with the
// capability, the change is made and the bit stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// A group the superuser is not expected to be in.
constexpr gid_t other_group = 54398;

// ATRSET as the superuser, with CAP_FSETID kept or dropped from the
// bounding set before the program starts (so that it has it in no set).
ProgramRun run_as_superuser(const std::vector<std::string>& arguments, const std::string& description,
                            bool with_fsetid) {
    const std::string executable = std::string(Q7_BIN_DIR) + "/atrset";
    return run_child([&] {
        if (!with_fsetid && prctl(PR_CAPBSET_DROP, CAP_FSETID, 0, 0, 0) != 0) _exit(126);
        setenv("Q7_MACHINE", description.c_str(), 1);
        exec_program(executable, arguments);
        _exit(127);
    });
}

}  // namespace

TEST(AtrsetDroppedCapability, SetgidFileOfAnotherGroupIsRefusedWithoutFsetid) {
    if (geteuid() != 0) GTEST_SKIP() << "runs the program as the superuser";
    const struct {
        const char* name;
        bool with_fsetid;
        bool in_group;  // the file's group is the superuser's own
        const char* change;
        mode_t mode;
        const char* line;  // what the listing shows
        mode_t mode_after;
    } cases[] = {
        {"read_only_set_without_fsetid", false, false, "/R+", 02755, "A\r\nAttribute can not be changed", 02755},
        {"read_only_cleared_without_fsetid", false, false, "/R-", 02555, "RA\r\nAttribute can not be changed", 02555},
        {"read_only_set_without_fsetid_in_the_files_group", false, true, "/R+", 02755, "A             RA\r\n",
         02555},
        {"read_only_set_with_fsetid", true, false, "/R+", 02755, "A             RA\r\n", 02555},
    };
    umask(022);
    const std::string root = make_temp_directory();
    const std::string description = drive_description(root);
    const std::string path = root + "/own.txt";
    for (const auto& c : cases) {
        make_file(path, 5, 0644);
        ASSERT_EQ(chown(path.c_str(), 0, c.in_group ? getegid() : other_group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const FileState before = state_of(path);
        const ProgramRun result = run_as_superuser({"OWN.TXT", c.change}, description, c.with_fsetid);
        EXPECT_EQ(result.exit_code, 0) << c.name;
        EXPECT_NE(result.output.find(std::string("OWN.TXT        5            ") + c.line), std::string::npos)
            << c.name << "\n" << result.output;
        EXPECT_EQ(file_mode(path), c.mode_after) << c.name;
        if (c.mode_after == c.mode) {
            EXPECT_EQ(state_of(path), before) << c.name;
        }
        unlink(path.c_str());
    }
}
