// The lab's runner (tests/lab/run_in_lab.sh), which boots Debian 12's
// kernel and runs a command there: what it is given arrives whole (the
// arguments, the directory, the environment), what the command leaves
// comes out (each stream, the exit code, a signal's), and the guest cannot
// write this system's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/required.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// The build tree: a directory the guest sees at the same path.
const std::string build_tree = std::string(Q7_BIN_DIR) + "/..";

struct LabRun {
    int exit_code;
    std::string output, errors;
};

class LabRunner : public ::testing::Test {
protected:
    // `command` (shell words) run in the lab from the build tree, with
    // `environment` (NAME=value words) beside this process's. What the lab
    // builds for itself is kept in the build tree, as for the lab's cases,
    // not in the home of whoever runs the suite.
    LabRun in_lab(const std::string& command, const std::string& environment = "") {
        const std::string errors = make_temp_directory() + "/errors";
        const std::string cache = "LAB_CACHE=" + shell_quoted(build_tree + "/lab-cache");
        const ProgramRun run = run_shell("cd " + shell_quoted(build_tree) + " && env " + cache + " " + environment + " " +
                                         shell_quoted(std::string(Q7_SOURCE_DIR) + "/tests/lab/run_in_lab.sh") +
                                         " " + command + " 2>" + shell_quoted(errors));
        return {run.exit_code, run.output, read_file(errors)};
    }

    void SetUp() override {
        // A lab within the lab would be emulated twice over.
        if (access("/run/lab/busybox", X_OK) == 0) GTEST_SKIP() << "this is the lab's guest already";
    }
};

// 69: no lab can be made here, and the runner said why.
#define SKIP_WITHOUT_LAB(run) \
    if ((run).exit_code == 69) Q7_SKIP_FOR_WANT_OF(Want::Installed) << (run).errors

}  // namespace

TEST_F(LabRunner, ArgumentsDirectoryAndEnvironmentArriveWhole) {
    const LabRun run =
        in_lab(R"cmd(sh -c 'printf "%s|" "$@" "$(pwd -P)" "$LAB_PROBE" "$(uname -r | cut -d. -f1,2)"' name 'a  b' "c'd" '$e')cmd",
               "LAB_PROBE='x y'");
    SKIP_WITHOUT_LAB(run);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    char here[4096];
    ASSERT_TRUE(realpath(build_tree.c_str(), here));
    EXPECT_EQ(run.output, std::string("a  b|c'd|$e|") + here + "|x y|6.1|");
}

TEST_F(LabRunner, EachStreamAndTheExitCodeComeOut) {
    const LabRun exited = in_lab("sh -c 'echo out; echo err >&2; exit 7'");
    SKIP_WITHOUT_LAB(exited);
    EXPECT_EQ(exited.exit_code, 7);
    EXPECT_EQ(exited.output, "out\n");
    EXPECT_EQ(exited.errors, "err\n");
    const LabRun killed = in_lab("sh -c 'kill -9 $$'");
    EXPECT_EQ(killed.exit_code, 128 + 9) << killed.errors;
}

// Root in the guest, the command still cannot change this system's files:
// its root is shared read-only.
TEST_F(LabRunner, TheGuestCannotWriteThisSystemsFiles) {
    const std::string probe = build_tree + "/lab-write-probe";
    const LabRun run = in_lab("sh -c " + shell_quoted("echo x >" + probe + " || exit 3; rm -f /usr/bin/true || exit 4"));
    SKIP_WITHOUT_LAB(run);
    EXPECT_EQ(run.exit_code, 3) << run.errors;
    EXPECT_NE(access(probe.c_str(), F_OK), 0);
    EXPECT_EQ(access("/usr/bin/true", X_OK), 0);
    unlink(probe.c_str());
}
