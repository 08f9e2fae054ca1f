// A video ROM cannot harm the stand-in's process: code that would fault on
// the host (AAM 0, signed division overflow) is a processor exception of
// the guest, every instruction and every memory and port access spends the
// budget (string instructions with 32-bit counts repetition by
// repetition), every run ends in seconds, and image files are read, never
// mapped.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "support/ends_within.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using q7test::run_program;

namespace {

const std::string stdvga_image = "/usr/share/seabios/vgabios-stdvga.bin";

// A one-sector option ROM whose initialisation (at offset 3) is `code`;
// `data` lies from offset 80h on, `handler` from C0h on.
std::string rom_file(const std::vector<uint8_t>& code, const std::vector<uint8_t>& data = {},
                     const std::vector<uint8_t>& handler = {}) {
    std::vector<uint8_t> rom(512, 0);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = 0x01;
    std::copy(code.begin(), code.end(), rom.begin() + 3);
    std::copy(data.begin(), data.end(), rom.begin() + 0x80);
    std::copy(handler.begin(), handler.end(), rom.begin() + 0xC0);
    const std::string path = q7test::make_temp_directory() + "/rom.bin";
    q7test::write_file(path, std::string(rom.begin(), rom.end()));
    return path;
}

struct CraftedRom {
    std::string name;
    std::vector<uint8_t> code, data;
    std::string report;  // empty: the ROM starts
    // A loop that counts its turns in the double word at 0600:0000: how
    // many the budget of 2,000,000 instructions and accesses allows.
    uint32_t fewest_turns = 0, most_turns = 0;
};

void PrintTo(const CraftedRom& rom, std::ostream* out) { *out << rom.name; }

const std::string out_of_budget = "initialisation stopped after 2000000 instructions and accesses";
const std::string divide_error = "initialisation processor exception 00h";
const std::string protection_fault = "initialisation processor exception 0Dh";

const CraftedRom crafted_roms[] = {
    {"AamWithBaseZero", {0xD4, 0x00}, {}, divide_error},
    // DX:AX = 10000h / 1: the quotient does not fit a word.
    {"DivOverflow", {0xBA, 0x01, 0x00, 0xB9, 0x01, 0x00, 0xF7, 0xF1}, {}, divide_error},
    // DX:AX = 80000000h / -1, and EDX:EAX = 8000000000000000h / -1.
    {"IdivOverflow", {0xBA, 0x00, 0x80, 0x31, 0xC0, 0xB9, 0xFF, 0xFF, 0xF7, 0xF9}, {}, divide_error},
    {"IdivOverflow32",
     {0x66, 0xBA, 0x00, 0x00, 0x00, 0x80, 0x66, 0x31, 0xC0, 0x66, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0xF7, 0xF9},
     {},
     divide_error},
    // mov ecx,FFFFFFFFh; xor esi,esi; xor edi,edi; rep movsd with 32-bit
    // addresses. Past offset FFFFh it breaks the real-mode segment limit
    // (a general protection fault), but the instruction would go on for
    // four thousand million repetitions before that fault is taken.
    {"RepMovsdWithEcxAllOnes",
     {0x66, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x31, 0xF6, 0x66, 0x31, 0xFF, 0x67, 0x66, 0xF3, 0xA5},
     {},
     protection_fault},
    // mov ecx,FFFFFFFFh; mov dx,3DAh; xor edi,edi; rep insb with 32-bit addresses.
    {"RepInsbWithHugeCount",
     {0x66, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0xBA, 0xDA, 0x03, 0x66, 0x31, 0xFF, 0x67, 0xF3, 0x6C},
     {},
     protection_fault},
    {"TightLoop", {0xEB, 0xFE}, {}, out_of_budget},
    // Each turn: mov cx,1000; rep lodsb; in al,dx; mov [4],al; inc dword
    // [0]; jmp: 6 instructions and 1,000 + 1 + 1 + 2 accesses, 1,010 in all.
    {"LoopWithRepLodsbPortAndMemoryAccesses",
     {0xB8, 0x00, 0x06, 0x8E, 0xD8,        // mov ax,0600h; mov ds,ax
      0x31, 0xF6, 0xBA, 0xDA, 0x03,        // xor si,si; mov dx,3DAh
      0xB9, 0xE8, 0x03, 0xF3, 0xAC,        // turn: mov cx,1000; rep lodsb
      0xEC, 0xA2, 0x04, 0x00,              // in al,dx; mov [0004h],al
      0x66, 0xFF, 0x06, 0x00, 0x00,        // inc dword [0000h]
      0xEB, 0xF0},                         // jmp turn
     {},
     out_of_budget,
     1950,
     1990},
    // Each turn: in al,dx; mov [4],al; inc dword [0]; jmp: 4 instructions
    // and 4 accesses.
    {"LoopOfPortAndMemoryAccesses",
     {0xB8, 0x00, 0x06, 0x8E, 0xD8, 0xBA, 0xDA, 0x03,  // mov ax,0600h; mov ds,ax; mov dx,3DAh
      0xEC, 0xA2, 0x04, 0x00,                          // turn: in al,dx; mov [0004h],al
      0x66, 0xFF, 0x06, 0x00, 0x00,                    // inc dword [0000h]
      0xEB, 0xF5},                                     // jmp turn
     {},
     out_of_budget,
     245000,
     252000},
    // A loop that sets the processor's time stamp counter back to 0 (WRMSR
    // 10h with EDX:EAX = 0) at every turn.
    {"LoopThatRewindsTheTimeStampCounter",
     {0x66, 0x31, 0xC0, 0x66, 0x31, 0xD2, 0x66, 0xB9, 0x10, 0x00, 0x00, 0x00, 0x0F, 0x30, 0xEB, 0xFC},
     {},
     out_of_budget},
    // A string scan with a 32-bit count that ends early is no runaway: it
    // finds the zero after "abc" at C000:0080 with ECX counted down by 4,
    // and only then takes interrupt 10h (a bare IRET at C000:0090).
    {"RepneScasbThatEndsEarly",
     {0x66, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF,               // mov ecx,FFFFFFFFh
      0xB8, 0x00, 0xC0, 0x8E, 0xC0,                     // mov ax,C000h; mov es,ax
      0x66, 0xBF, 0x80, 0x00, 0x00, 0x00,               // mov edi,80h
      0x30, 0xC0,                                       // xor al,al
      0x67, 0xF2, 0xAE,                                 // repne scasb, 32-bit addresses
      0x66, 0x81, 0xF9, 0xFB, 0xFF, 0xFF, 0xFF,         // cmp ecx,FFFFFFFBh
      0x75, 0x10,                                       // jne done
      0x31, 0xC0, 0x8E, 0xD8,                           // xor ax,ax; mov ds,ax
      0xC7, 0x06, 0x40, 0x00, 0x90, 0x00,               // mov word [40h],0090h
      0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0,               // mov word [42h],C000h
      0xCB},                                            // done: retf
     {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCF},
     ""},
};

class CraftedRoms : public q7test::MachineFixture, public ::testing::WithParamInterface<CraftedRom> {};

// In the test's own process: a host fault would end the whole suite here.
TEST_P(CraftedRoms, EndWithAReport) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const CraftedRom& rom = GetParam();
    const std::string path = rom_file(rom.code, rom.data);
    ::testing::internal::CaptureStderr();
    {
        const q7test::EndsWithin guard(q7test::budget_stop_limit, "the ROM's power-on");
        ASSERT_NO_FATAL_FAILURE(
            boot(R"({"video": {"rom": ")" + path + R"("}})", {}, {pc::firmware::VideoRomStart::Emulate}));
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    if (rom.most_turns) {
        uint32_t turns = 0;
        for (int i = 0; i < 4; ++i) turns |= uint32_t(memory().read(0x6000 + i)) << (8 * i);
        EXPECT_GE(turns, rom.fewest_turns);
        EXPECT_LE(turns, rom.most_turns);
    }
    const auto& costs = rom_costs();
    EXPECT_TRUE(costs.powered_on);
    if (rom.report.empty()) {
        EXPECT_FALSE(costs.failed) << errors;
        EXPECT_EQ(errors, "");
    } else {
        EXPECT_TRUE(costs.failed);
        EXPECT_NE(errors.find("video ROM " + path + ": " + rom.report), std::string::npos) << errors;
    }
}

class CraftedRomCalls : public q7test::MachineFixture {};

INSTANTIATE_TEST_SUITE_P(Roms, CraftedRoms, ::testing::ValuesIn(crafted_roms),
                         [](const ::testing::TestParamInfo<CraftedRom>& info) { return info.param.name; });

// A ROM whose handler chains to the vector it found, the firmware's own
// video entry, which passes the call back to that handler: the calls nest
// until the bound stops them with a report, instead of until the host's
// stack runs out.
TEST_F(CraftedRomCalls, HandlerChainingBackToTheFirmwareIsStopped) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string path = rom_file(
        {0x31, 0xC0, 0x8E, 0xD8,                      // xor ax,ax; mov ds,ax
         0xA1, 0x40, 0x00, 0x2E, 0xA3, 0x80, 0x00,    // mov ax,[40h]; mov [cs:80h],ax: the old vector
         0xA1, 0x42, 0x00, 0x2E, 0xA3, 0x82, 0x00,    // mov ax,[42h]; mov [cs:82h],ax
         0xC7, 0x06, 0x40, 0x00, 0xC0, 0x00,          // mov word [40h],00C0h: the handler
         0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0,          // mov word [42h],C000h
         0xCB},                                       // retf
        {},
        {0x9C, 0x2E, 0xFF, 0x1E, 0x80, 0x00, 0xCF});  // at C0h: pushf; call far [cs:80h]; iret
    const q7test::EndsWithin guard(q7test::budget_stop_limit, "the chained calls");
    ASSERT_NO_FATAL_FAILURE(boot(R"({"video": {"rom": ")" + path + R"("}})", {}, {pc::firmware::VideoRomStart::Emulate}));
    ASSERT_FALSE(rom_costs().failed);
    ::testing::internal::CaptureStderr();
    pc::CpuRegisters registers;
    registers.ax = 0x1A00;
    machine().interrupts().raise(0x10, registers);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("function 1A00h called the firmware from code it had called, more than 16 deep"),
              std::string::npos)
        << errors;
    EXPECT_EQ(registers.ax, 0x1A00) << "no answer";
}

// The image shrinks and grows again while runs read it, raced by another
// process for real: every run ends by itself, none by a signal.
TEST(VideoRomFile, ShrinkingWhileReadKillsNoRun) {
    if (!std::filesystem::exists(stdvga_image)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no " << stdvga_image;
    const std::string image = q7test::read_file(stdvga_image);
    const std::string path = q7test::make_temp_directory() + "/rom.bin";
    q7test::write_file(path, image);

    const pid_t truncator = fork();
    ASSERT_GE(truncator, 0);
    if (truncator == 0) {
        const int fd = open(path.c_str(), O_WRONLY);
        for (;;) {
            if (ftruncate(fd, 0) != 0 || pwrite(fd, image.data(), image.size(), 0) < 0) _exit(1);
        }
    }
    int ended_by_signal = 0;
    for (int i = 0; i < 40; ++i) {
        const auto run = run_program("adaptid", {}, {R"({"video": {"rom": ")" + path + R"("}})"});
        if (run.exit_code >= 128) ++ended_by_signal;
        EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 2) << run.exit_code << " " << run.errors;
    }
    kill(truncator, SIGKILL);
    waitpid(truncator, nullptr, 0);
    EXPECT_EQ(ended_by_signal, 0);
}

}  // namespace
