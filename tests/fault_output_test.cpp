// Standard output that cannot take what is written: a pipe nobody reads,
// a full disk, no standard output at all. Every program still ends with
// its own exit code, changes on disk still happen, and a terminal is given
// back as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dos_files.hpp"
#include "support/pty_terminal.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int exit_code;
};

// A run of each program, normal ends and the run-time error report.
const Case cases[] = {
    {"rtcday", {}, 0},
    {"adaptid", {}, 0},
    {"hexpeek", {"&H40:0"}, 0},
    {"hexpeek", {}, 0},           // the usage screen
    {"hexpeek", {"47104:0"}, 255},  // Overflow
    {"hexpeek", {"5%:1.5&"}, 255},  // Type mismatch in the offset
    {"atrset", {"*.txt"}, 0},
    {"atrset", {"?"}, 0},
    {"atrset", {"*.zip", "/R+"}, 0},
};

const OutputTo broken_outputs[] = {OutputTo::ClosedPipe, OutputTo::FullDisk, OutputTo::Nothing};

const char* name_of(OutputTo output) {
    switch (output) {
        case OutputTo::ClosedPipe: return "closed pipe";
        case OutputTo::FullDisk: return "/dev/full";
        case OutputTo::Nothing: return "no standard output";
        default: return "pipe";
    }
}

}  // namespace

TEST(FaultOutput, EveryProgramEndsWithItsOwnExitCode) {
    const std::string root = make_temp_directory();
    make_file(root + "/a.txt", 3);
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
    for (const OutputTo output : broken_outputs) {
        for (const Case& c : cases) {
            const ProgramRun run = run_program(c.program, c.arguments, {description, "", "", output});
            const std::string what = std::string(c.program) + " " + (c.arguments.empty() ? "" : c.arguments[0]) +
                                     " to " + name_of(output);
            EXPECT_EQ(run.exit_code, c.exit_code) << what;
            EXPECT_EQ(run.errors, "") << what;
        }
    }
    EXPECT_FALSE(dosattrib_of(root + "/a.txt"));
    EXPECT_EQ(file_mode(root + "/a.txt"), 0644u);
}

TEST(FaultOutput, AttributeChangesHappenWhenNothingCanBePrinted) {
    for (const OutputTo output : broken_outputs) {
        const std::string root = make_temp_directory();
        for (const char* name : {"a.txt", "b.txt", "c.doc"}) make_file(root + "/" + name, 1);
        const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
        const ProgramRun run = run_program("atrset", {"*.TXT", "/R+", "/S+"}, {description, "", "", output});
        EXPECT_EQ(run.exit_code, 0) << name_of(output);
        for (const char* name : {"a.txt", "b.txt"}) {
            EXPECT_EQ(file_mode(root + "/" + name), 0444u) << name << " " << name_of(output);
            EXPECT_EQ(dosattrib_of(root + "/" + name), "0x25") << name << " " << name_of(output);
        }
        EXPECT_FALSE(dosattrib_of(root + "/c.doc"));
        EXPECT_EQ(file_mode(root + "/c.doc"), 0644u);
    }
}

namespace {

void expect_terminal_restored(const PtyTerminal& terminal, const std::string& what) {
    const termios modes = terminal.modes();
    EXPECT_TRUE(modes.c_lflag & ECHO) << what;
    EXPECT_TRUE(modes.c_lflag & ICANON) << what;
    EXPECT_TRUE(modes.c_lflag & ISIG) << what;
    EXPECT_TRUE(terminal.cursor_visible()) << what;
}

}  // namespace

// Output that cannot be written is lost; the terminal, which is not the
// display then, is left as it was.
TEST(FaultOutput, TerminalIsGivenBackWhenStandardOutputFails) {
    for (const bool closed : {false, true}) {
        for (const Case& c : cases) {
            if (std::string(c.program) == "atrset") continue;  // the built-in drive is the host's root
            PtyTerminal terminal(25, 80);
            terminal.show("$ earlier prompt");
            terminal.start(c.program, c.arguments, "", closed ? "" : "/dev/full", closed);
            const std::string what = std::string(c.program) + (closed ? " without standard output" : " to /dev/full");
            // Redirected output never waits for a key: the report ends the run at once.
            EXPECT_EQ(terminal.wait_for_exit(), c.exit_code) << what;
            expect_terminal_restored(terminal, what);
            for (int r = 1; r <= 25; ++r) {
                EXPECT_EQ(terminal.row(r).find("Press any key"), std::string::npos) << what;
                EXPECT_EQ(terminal.row(r).find("Q7 "), std::string::npos) << what << " row " << r;
            }
        }
    }
}
