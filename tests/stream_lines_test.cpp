// A redirected stream gets whole lines: the print operations of one line
// in one write, and the start of a line before anything else the program
// has the machine do (a write through DOS to either standard handle, its
// end). Standard output and error are one datagram socket, so that each
// write arrives as one record, in the order the writes were made.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

// Each write the program made to standard output or error, in order.
std::vector<std::string> writes_of(const std::vector<std::string>& steps) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {"socketpair failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        q7test::exec_program(std::string(Q7_TEST_PROGRAM_DIR) + "/screen_steps", steps);
        _exit(127);
    }
    close(ends[1]);
    std::vector<std::string> writes;
    char record[4096];
    ssize_t got;
    while ((got = recv(ends[0], record, sizeof record, 0)) > 0) writes.emplace_back(record, size_t(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) writes.push_back("exit status " + std::to_string(status));
    return writes;
}

struct StreamCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> writes;
};

class StreamLines : public ::testing::TestWithParam<StreamCase> {};

}  // namespace

TEST_P(StreamLines, EachWriteIsWholeLinesInPrintedOrder) { EXPECT_EQ(writes_of(GetParam().steps), GetParam().writes); }

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamLines,
    ::testing::Values(
        StreamCase{"one_line_in_pieces_is_one_write", {"PART:AB", "PART:CD", "PRINT"}, {"ABCDline 1\r\n"}},
        StreamCase{"each_line_its_own_write", {"PRINT", "PRINT", "PRINT"}, {"line 1\r\n", "line 2\r\n", "line 3\r\n"}},
        StreamCase{"a_line_start_goes_before_a_dos_write_to_the_stream", {"PART:AB", "TELETYPE", "PRINT"},
                   {"AB", "\r\n", "line 1\r\n"}},
        StreamCase{"a_line_start_goes_before_a_report_on_standard_error", {"PART:AB", "ERROR", "PRINT"},
                   {"AB", "E\r\n", "line 1\r\n"}},
        StreamCase{"a_line_start_goes_out_at_the_end", {"PRINT", "PART:AB"}, {"line 1\r\n", "AB"}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });
