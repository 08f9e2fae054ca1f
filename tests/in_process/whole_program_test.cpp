// A whole program run inside the test process, from its first statement
// to its end, as its executable runs it: the exit code comes back from the
// run and the machine is torn down after it. Built once per program, with
// that program's own entry (Q7_PROGRAM names it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program.hpp"
#include "runner/program_run.hpp"
#include "support/machine_fixture.hpp"

namespace {

struct WholeRun {
    const char* name;
    const char* program;
    std::string description;  // JSON; output goes to the stream
    std::vector<std::string> arguments;
    int exit_code;
    std::string shows;  // a part of standard output
};

void PrintTo(const WholeRun& c, std::ostream* out) { *out << c.name; }

const std::string on_stream = R"("console": {"output": "redirected", "input": "redirected"})";

std::vector<WholeRun> runs_of_this_program() {
    const std::vector<WholeRun> all = {
        {"date_of_the_clock", "rtcday", "{" + on_stream + R"(, "clock": {"date": "2024-12-31"}})", {}, 0,
         "Century.....:  20\r\nYear........:  24\r\nMonth.......:  12\r\nDay.........:  31\r\n"},
        {"dead_battery", "rtcday", "{" + on_stream + R"(, "clock": {"stopped": true}})", {}, 0,
         "ERROR:  RTC reports a dead battery.\r\n"},
        {"number_too_large", "hexpeek", "{" + on_stream + "}", {"99999:0"}, 255,
         "\r\nOverflow in module HEXPEEK  at address "},
        {"dump_of_laid_bytes", "hexpeek", "{" + on_stream + R"(, "memory": [{"at": "0600:0000", "bytes": "0102"}]})",
         {"&H600:0"}, 0, "\r\n01 02 00 "},
        {"firmware_without_the_service", "adaptid", "{" + on_stream + R"(, "video": {"combination": null}})", {}, 0,
         "This test requires VGA\r\n"},
        {"usage_without_a_specification", "atrset", "{" + on_stream + "}", {}, 0,
         "\r\nUSAGE:  ATRSET filename [/R+][/R-][/H+][/H-][/S+][/S-][/A+][/A-]\r\n"},
    };
    std::vector<WholeRun> mine;
    for (const WholeRun& run : all)
        if (std::string(run.program) == Q7_PROGRAM) mine.push_back(run);
    return mine;
}

class WholeProgram : public testing::TestWithParam<WholeRun> {};

TEST_P(WholeProgram, RunsInProcessToItsExitCode) {
    const WholeRun& c = GetParam();
    testing::internal::CaptureStdout();
    const int exit_code = runner::run_program(q7test::test_description(c.description), c.arguments, program_main);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exit_code, c.exit_code);
    EXPECT_NE(output.find(c.shows), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeProgram, testing::ValuesIn(runs_of_this_program()),
                         [](const testing::TestParamInfo<WholeRun>& info) { return std::string(info.param.name); });

}  // namespace
