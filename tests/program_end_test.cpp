// However a program ends, its end unwinds to whoever runs it with the exit
// code, and the machine is torn down behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/gateway.hpp"
#include "common/memory.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "runner/program_run.hpp"
#include "pc/memory.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

namespace {

struct EndCase {
    const char* name;
    void (*steps)();
    int exit_code;
    std::string output;
    std::string memory = "";  // the description's "memory" array
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// Code in RAM that ends the program itself, behind vector 60h:
// mov ax,4C07h; int 21h; iret.
const std::string code_that_ends =
    R"({"at": "0000:0180", "bytes": "00000006"}, {"at": "0600:0000", "bytes": "B8074CCD21CF"})";

void end_from_guest_code() {
    print_text("before", PrintEnd::NewLine);
    RegisterSet request, reply;
    int16_t number = 0x60;
    call_interrupt(number, request, reply);
    print_text("after", PrintEnd::NewLine);
}

const EndCase end_cases[] = {
    {"end_program", [] { print_text("done", PrintEnd::NewLine); end_program(); }, 0, "done\r\n"},
    {"steps_that_return", [] { print_text("done", PrintEnd::Stay); }, 0, "done"},
    {"raise_error", [] { raise_error(6); }, 255, "\r\nOverflow in module Q7TESTS  at address "},
    {"dos_terminate_from_guest_code", end_from_guest_code, 7, "before\r\n", code_that_ends},
    {"data_segment_full", [] { for (;;) reserve_data(0x4000); }, 255, ""},
};

class ProgramEnd : public q7test::MachineFixture, public testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEnd, UnwindsWithTheExitCode) {
    const EndCase& c = GetParam();
    if (c.steps == end_from_guest_code && !pc::firmware::guest_emulator_built())
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    boot(R"({"console": {"output": "redirected"}, "memory": [)" + c.memory + "]}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_steps(c.steps), c.exit_code);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stream.substr(0, c.output.size()), c.output);
    if (c.exit_code != 255) {
        EXPECT_EQ(stream, c.output);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEnd, testing::ValuesIn(end_cases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A whole run in the test process: the exit code comes back, the machine
// is torn down (its screen snapshot written) and another can be made.
TEST(ProgramRun, EndsInProcessAndTearsTheMachineDown) {
    const std::string snapshot = q7test::make_temp_directory() + "/screen.json";
    for (int run = 0; run < 2; ++run) {
        pc::MachineDescription description =
            q7test::test_description(R"({"console": {"output": "console", "input": "redirected"},
                                           "screen": {"snapshot": ")" + snapshot + R"("}})");
        const int exit_code = runner::run_program(std::move(description), {}, [] {
            clear_screen();
            print_text("shown", PrintEnd::NewLine);
            raise_error(13);
        });
        EXPECT_EQ(exit_code, 255);
        EXPECT_NE(q7test::read_file(snapshot).find("\"shown"), std::string::npos);
        std::remove(snapshot.c_str());
    }
}

}  // namespace
