// Guest code stays a guest: code a description lays, or a video ROM's own
// start, never changes a host file on its own, and never keeps a run
// going for ever.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "pc/firmware/x86emu_cpu.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

namespace {

using q7test::run_program;

// A 512-byte ROM whose initialisation asks DOS to make C:\VICTIM.TXT
// read-only, hidden and system (AX = 4301h, CX = 7), then takes interrupt
// 10h with a bare IRET.
std::string rom_that_calls_dos() {
    std::string rom(512, '\0');
    const std::vector<uint8_t> code = {
        0x55, 0xAA, 0x01,                    // the option ROM header
        0x0E, 0x1F,                          // push cs; pop ds
        0xB8, 0x01, 0x43,                    // mov ax,4301h
        0xB9, 0x07, 0x00,                    // mov cx,0007h
        0xBA, 0x40, 0x00,                    // mov dx,0040h: the name below
        0xCD, 0x21,                          // int 21h
        0x31, 0xC0, 0x8E, 0xD8,              // xor ax,ax; mov ds,ax
        0xC7, 0x06, 0x40, 0x00, 0x30, 0x00,  // mov word [40h],0030h
        0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0,  // mov word [42h],C000h
        0xCB};                               // retf
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x30] = char(0xCF);  // iret
    const std::string name = "C:\\VICTIM.TXT";
    std::copy(name.begin(), name.end(), rom.begin() + 0x40);
    return rom;
}

// The video ROM starts before DOS exists, as on a PC: its DOS call reaches
// the firmware's IRET and the file stays as it was.
TEST(GuestCode, VideoRomStartCannotReachDos) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string directory = q7test::make_temp_directory();
    const std::string drive = directory + "/c";
    ASSERT_EQ(q7test::run_shell("mkdir " + q7test::shell_quoted(drive)).exit_code, 0);
    q7test::write_file(drive + "/VICTIM.TXT", "kept\n");
    q7test::write_file(directory + "/rom.bin", rom_that_calls_dos());
    const q7test::FileState before = q7test::state_of(drive + "/VICTIM.TXT");

    const nlohmann::json description = {{"drives", {{"C", drive}}},
                                        {"video", {{"rom", directory + "/rom.bin"}}},
                                        {"clock", {{"date", "2024-12-31"}}}};
    const auto run = run_program("rtcday", {}, {description.dump()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "") << "the ROM started";
    EXPECT_NE(run.output.find("Year........:  24"), std::string::npos) << run.output;
    EXPECT_EQ(q7test::state_of(drive + "/VICTIM.TXT"), before);
}

}  // namespace
