// The machine powers on as a PC does before the program's first statement:
// firmware tables, the screen, the video ROM's own start, DOS, the program
// segment prefix, and last the description's memory, which wins over
// anything the firmware wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/firmware/rom_images.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

namespace {

using q7test::crlf_lines;

bool rom_runs() {
    return pc::firmware::guest_emulator_built() && std::filesystem::exists(pc::firmware::default_video_rom_path);
}

const std::string adaptid_title = crlf_lines({"Q7 Software VGA Identification Demo.", ""});

struct DescribedCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string memory;  // the description's "memory" array
    std::string video;   // the description's "video" key, or empty for the built-in PC's ROM
    std::string shows;   // a part of standard output
};

void PrintTo(const DescribedCase& c, std::ostream* out) { *out << c.name; }

// Code laid at 0600:0000 that answers interrupt 1Ah with 31 December 1999:
// mov cx,1999h; mov dx,1231h; clc; retf 2.
const std::string other_date_handler =
    R"({"at": "0000:0068", "bytes": "00000006"}, {"at": "0600:0000", "bytes": "B99919BA3112F8CA0200"})";
// Vector 10h to an IRET at 0600:0000.
const std::string video_vector_to_iret = R"({"at": "0000:0040", "bytes": "00000006"}, {"at": "0600:0000", "bytes": "CF"})";

const DescribedCase described_cases[] = {
    {"display_code_07h_on_the_built_in_pc", "adaptid", {}, R"({"at": "0040:008A", "bytes": "07"})", "",
     adaptid_title + crlf_lines({"Active Video Adapter:", "     VGA adapter with an analog monochrome monitor"})},
    {"video_vector_to_an_iret_on_the_built_in_pc", "adaptid", {}, video_vector_to_iret, "",
     adaptid_title + crlf_lines({"This test requires VGA"})},
    {"video_vector_to_an_iret_over_the_modelled_firmware", "adaptid", {}, video_vector_to_iret,
     R"({"vbe": {}})", adaptid_title + crlf_lines({"This test requires VGA"})},
    {"clock_vector_to_code_with_another_date", "rtcday", {}, other_date_handler, "",
     crlf_lines({"Q7 Demo of reading the RTC Date using interrupts", "Century.....:  19", "Year........:  99",
                 "Month.......:  12", "Day.........:  31"})},
    // A dump of what the ROM writes, before anything called it, shows what
    // was laid, not the ROM's value.
    {"laid_video_vector_in_a_dump", "hexpeek", {"0:&H40"}, R"({"at": "0000:0040", "bytes": "34120006"})", "",
     "\r\n34 12 00 06 "},
};

class DescribedMemory : public testing::TestWithParam<DescribedCase> {};

TEST_P(DescribedMemory, WinsOverTheFirmware) {
    const DescribedCase& c = GetParam();
    if (c.video.empty() && !rom_runs()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << pc::firmware::default_video_rom_path;
    std::string description = R"({"memory": [)" + c.memory + "]";
    if (!c.video.empty()) description += R"(, "video": )" + c.video;
    description += "}";
    const auto run = q7test::run_program(c.program, c.arguments, {description});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find(c.shows), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, DescribedMemory, testing::ValuesIn(described_cases),
                         [](const testing::TestParamInfo<DescribedCase>& info) { return std::string(info.param.name); });

// Before any call, a dump shows what a booted PC shows: vector 10h in the
// video ROM and the display combination index it set.
TEST(PowerOnOrder, DumpBeforeAnyCallShowsTheRomsStart) {
    if (!rom_runs()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << pc::firmware::default_video_rom_path;
    const auto vectors = q7test::run_program("hexpeek", {"0:&H40"});
    EXPECT_NE(vectors.output.find(" 00 C0 "), std::string::npos) << vectors.output;  // segment C000h
    const auto bios_data = q7test::run_program("hexpeek", {"&H40:&H80"});
    // 0040:008A is the 11th byte of the first line: 08h, VGA with a colour monitor.
    EXPECT_NE(bios_data.output.find("\r\n1E 00 3E 00 18 10 00 60 - F9 51 08 "), std::string::npos) << bios_data.output;
}

// DOS's vector leads where no service answers (a bare IRET, or the
// vector table itself, zeroed): nothing is printed, and the program's
// request to end comes back. The run is stopped with one line that says
// so and exit code 2, never as a success.
TEST(PowerOnOrder, ProgramWhoseEndDosNeverSeesIsStopped) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string to_an_iret =
        R"({"memory": [{"at": "0000:0084", "bytes": "00000006"}, {"at": "0600:0000", "bytes": "CF"}]})";
    // Code run from the zeroed table goes on through the BIOS data area,
    // whose timer count (40:6Ch) follows the host's clock: the count is
    // laid too, so that where that code ends does not depend on the time
    // of day.
    const std::string vectors_zeroed = R"({"memory": [{"at": "0000:0000", "bytes": ")" + std::string(2048, '0') +
                                       R"("}, {"at": "0040:006C", "bytes": "00000000"}]})";
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string description;
    } cases[] = {
        {"rtcday", {}, to_an_iret},
        {"adaptid", {}, to_an_iret},
        {"hexpeek", {"&H1234:&H5678"}, vectors_zeroed},
    };
    for (const auto& c : cases) {
        const auto run = q7test::run_program(c.program, c.arguments, {c.description});
        EXPECT_EQ(run.exit_code, 2) << c.program;
        EXPECT_EQ(run.output, "") << c.program;
        const std::string report = std::string(c.program) +
                                   ": the program's request to end came back: the machine does not answer the "
                                   "program; the run is stopped\n";
        EXPECT_TRUE(run.errors.size() >= report.size() &&
                    run.errors.compare(run.errors.size() - report.size(), report.size(), report) == 0)
            << c.program << ": " << run.errors;
    }
}

class PoweredOn : public q7test::MachineFixture {};

// The ROM has started when the machine is made, before the program's
// first statement, whatever is looked at first; what was laid after it in
// a PC's order stays.
TEST_F(PoweredOn, RomHasStartedBeforeTheProgramAndWhatWasLaidStays) {
    if (!rom_runs()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << pc::firmware::default_video_rom_path;
    boot(R"({"memory": [{"at": "0040:0089", "bytes": "77"}]})");
    EXPECT_TRUE(rom_costs().powered_on);
    EXPECT_EQ(memory().raw()[0x48A], 0x08);  // the display combination index it set
    EXPECT_EQ(memory().raw()[0x489], 0x77);
    EXPECT_EQ(memory().raw()[0x43], 0xC0);  // vector 10h in the ROM
}

}  // namespace
