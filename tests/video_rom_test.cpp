// The video firmware as a real VGA BIOS image run by the emulator: its
// power-on, what it keeps, and ROMs that fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/text_screen.hpp"
#include "support/ends_within.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using q7test::crlf_lines;
using q7test::run_program;

namespace {

// The image expected when a description names no video ROM, so tests that boot without a "video"
// entry look for this file before they expect ROM behaviour.
const std::string stdvga_image = "/usr/share/seabios/vgabios-stdvga.bin";
const std::string vgabios_image = "/usr/share/vgabios/vgabios.bin";

// Both halves are needed: without the emulator an installed image cannot run, and without the file
// there is nothing to run. Callers skip on false instead of failing.
bool can_run(const std::string& image) {
    return pc::firmware::guest_emulator_built() && std::filesystem::exists(image);
}

const std::string adapters = crlf_lines({"Q7 Software VGA Identification Demo.", "", "Active Video Adapter:",
                                         "     VGA adapter with an analog color monitor", "",
                                         "Inactive Video Adapter:", "     No adapter located"});

// The versions go in as printed text, such as "3" and "0", and each is followed by a space that
// belongs to the expected output. The leading empty line separates this part from the adapter list
// it is appended to.
std::string confirmed(const std::string& high, const std::string& low) {
    return crlf_lines({"", "VESA extensions confirmed", "", "Vesa Signature..............:  VESA",
                       "High Level Version Number...:   " + high + " ",
                       "Low Level Version Number....:   " + low + " ", "", ""});
}

// What the program prints when no VGA answers it. RomsThatFail expects it for each ROM that is
// refused or stopped before its initialisation is complete.
const std::string requires_vga =
    crlf_lines({"Q7 Software VGA Identification Demo.", "", "This test requires VGA"});

// The path is pasted into the JSON unescaped, so it must hold no quote or backslash.
std::string rom_description(const std::string& path) { return R"({"video": {"rom": ")" + path + R"("}})"; }

// The file name is fixed, so ROMs of one test stay apart only by their directories. The string is
// built from iterators, not from a C string, so zero bytes in the ROM survive.
std::string rom_file(const std::vector<uint8_t>& bytes) {
    const std::string path = q7test::make_temp_directory() + "/rom.bin";
    q7test::write_file(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// A 512-byte ROM whose initialisation halts once, then takes interrupt 10h.
// Its handler halts and answers 1A00h with BX = 0807h, loops for ever on
// 4F00h and returns from everything else.
std::vector<uint8_t> small_rom() {
    std::vector<uint8_t> rom(512, 0);
    // The option ROM signature, then the length in 512-byte units: 1 matches the size of the
    // vector. The entry point follows at offset 3.
    const uint8_t header[] = {0x55, 0xAA, 0x01};
    // The vector of interrupt 10h lies at 10h * 4 = 40h, offset word first and segment word at
    // 42h. The offset 0020h must equal the place where the handler is copied. The code ends in a
    // far return because an option ROM's entry is called far.
    const uint8_t initialisation[] = {
        0xF4,                                // hlt
        0x31, 0xC0, 0x8E, 0xD8,              // xor ax,ax; mov ds,ax
        0xC7, 0x06, 0x40, 0x00, 0x20, 0x00,  // mov word [40h],0020h
        0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0,  // mov word [42h],C000h
        0xCB};                               // retf
    // The jump distances are counted by hand: the first jne ends at byte 5 and skips 8 to reach
    // "other" at byte 13, the second ends at byte 18 and skips 2 to reach the last iret at byte
    // 20. Adding or removing an instruction between them means changing these bytes too.
    const uint8_t handler[] = {
        0x3D, 0x00, 0x1A, 0x75, 0x08,  // cmp ax,1A00h; jne other
        0xF4,                          // hlt
        0xB8, 0x1A, 0x00,              // mov ax,001Ah
        0xBB, 0x07, 0x08,              // mov bx,0807h
        0xCF,                          // iret
        0x3D, 0x00, 0x4F, 0x75, 0x02,  // other: cmp ax,4F00h; jne done
        0xEB, 0xFE,                    // jmp $
        0xCF};                         // done: iret
    std::copy(std::begin(header), std::end(header), rom.begin());
    std::copy(std::begin(initialisation), std::end(initialisation), rom.begin() + 3);
    // The initialisation fills offsets 3 to 14h, so it may grow by 11 bytes before this copy would
    // overwrite its end.
    std::copy(std::begin(handler), std::end(handler), rom.begin() + 0x20);
    return rom;
}

class VideoRom : public q7test::MachineFixture {
protected:
    // Looks for the signature in the machine's own memory, so it is meaningful only after boot().
    // A file on disk alone does not show that this machine has the ROM.
    bool rom_mapped() { return memory().read(0xC0000) == 0x55 && memory().read(0xC0001) == 0xAA; }

    // Collects what a ROM could disturb into one comparable copy: the text cells, then the video
    // fields of the BIOS data area. A screen of 80 by 25 gives 4000 + 30 + 3 = 4033 bytes.
    std::vector<uint8_t> screen_memory() {
        const pc::ScreenSize size = screen().size();
        std::vector<uint8_t> bytes;
        // Two bytes a cell, the character and its attribute.
        for (uint32_t i = 0; i < uint32_t(size.columns) * size.rows * 2; ++i)
            bytes.push_back(memory().read(pc::linear_address(pc::layout::text_screen_segment, 0) + i));
        // From the video mode to the palette register value, with the column count, cursor
        // positions, cursor shape and active page between them.
        for (uint32_t at = 0x449; at <= 0x466; ++at) bytes.push_back(memory().read(at));
        // The last row's number and the character height, which lie apart from the older fields.
        for (uint32_t at = 0x484; at <= 0x486; ++at) bytes.push_back(memory().read(at));
        return bytes;
    }
};

}  // namespace

// The ROM starts as the machine powers on, before the program's first
// statement, and keeps the screen the session left: the same cells and
// fields as over the modelled firmware, which runs no ROM.
TEST_F(VideoRom, PowersOnAtBootAndKeepsTheScreen) {
    for (int columns : {80, 40}) {
        const std::string laid = R"("screen": {"columns": )" + std::to_string(columns) +
                                 R"(, "lines": ["first line", "second line"], "cursor": [3, 9]})";
        boot(R"({"video": {"vbe": {}}, )" + laid + "}");
        // Must be taken before the next boot, which sets up the machine that memory() then reads.
        const std::vector<uint8_t> modelled = screen_memory();
        boot("{" + laid + "}");
        if (!can_run(stdvga_image) || !rom_mapped())
            Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
        const auto& costs = rom_costs();
        EXPECT_TRUE(costs.powered_on);
        EXPECT_FALSE(costs.failed);
        // Put back from the build's snapshot, or emulated without one.
        if (pc::firmware::built_in_video_rom_snapshots().calls.empty()) {
            EXPECT_GT(costs.initialisation_instructions, 0u);
            EXPECT_GT(costs.mode_set_instructions, 0u);
        } else {
            EXPECT_EQ(costs.replayed_calls, 2);
        }
        EXPECT_EQ(screen_memory(), modelled) << columns << " columns";

        // Function 1Ah asks for the display combination. AL = 1Ah says it is supported, BL = 08h
        // is an active VGA with a colour monitor and BH = 00h means no second adapter. The screen
        // is compared again afterwards because the query must leave it alone.
        pc::CpuRegisters registers;
        registers.ax = 0x1A00;
        machine().interrupts().raise(0x10, registers);
        EXPECT_EQ(registers.ax & 0xFF, 0x1A);
        EXPECT_EQ(registers.bx, 0x0008);
        EXPECT_EQ(screen_memory(), modelled) << columns << " columns";
        EXPECT_EQ(screen().size().columns, columns);
        EXPECT_EQ(screen_row(1).substr(0, 10), "first line");
    }
}

TEST_F(VideoRom, ReadOnlyAgainAfterItsInitialisation) {
    boot();
    if (!can_run(stdvga_image) || !rom_mapped()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
    EXPECT_FALSE(rom_costs().failed);
    // Zero differs from the signature byte, so a write that took effect would show in the next
    // read.
    memory().write_byte(0xC000, 0, 0x00);
    EXPECT_EQ(memory().read_byte(0xC000, 0), 0x55);
    EXPECT_EQ(memory().read_byte(0xC000, 1), 0xAA);
}

// The system firmware's bytes where the memory manager was offered are
// the image's own again.
TEST_F(VideoRom, MemoryManagerOfferIsWithdrawnAfterInitialisation) {
    // This boot uses the modelled firmware, which gives the bytes as they are when no ROM was
    // initialised.
    boot(R"({"video": {"vbe": {}}})");
    const std::vector<uint8_t> before(memory().raw() + 0xF0000, memory().raw() + 0xF0020);
    boot();
    if (!can_run(stdvga_image) || !rom_mapped()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
    // Without a ROM that really powered on, the two copies could match with nothing having been
    // offered or withdrawn.
    ASSERT_TRUE(rom_costs().powered_on);
    EXPECT_FALSE(rom_costs().failed);
    const std::vector<uint8_t> after(memory().raw() + 0xF0000, memory().raw() + 0xF0020);
    EXPECT_EQ(before, after);
}

TEST(VideoRomRuns, ImagesAnswerThroughTheGateway) {
    // The two images report different VESA versions, 3.0 and 2.0, so the output also shows that
    // the ROM named in the description is the one that answered.
    const struct {
        std::string image, description, high, low;
    } cases[] = {
        {stdvga_image, "", "3", "0"},  // the built-in PC
        {stdvga_image, rom_description(stdvga_image), "3", "0"},
        {vgabios_image, rom_description(vgabios_image), "2", "0"},
    };
    for (const auto& c : cases)
        if (!can_run(c.image)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << c.image;
    for (const auto& c : cases) {
        const auto run = run_program("adaptid", {}, {c.description});
        EXPECT_EQ(run.exit_code, 0) << c.image;
        EXPECT_EQ(run.output, adapters + confirmed(c.high, c.low)) << c.image;
        EXPECT_EQ(run.errors, "") << c.image;
    }
}

TEST(VideoRomRuns, DumpOfTheRomShowsItsSignature) {
    if (!can_run(stdvga_image)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
    const auto run = run_program("hexpeek", {"&HC000:0"});
    EXPECT_EQ(run.exit_code, 0);
    // The line break before the bytes ties them to the start of a dump row, so the same pair
    // further along a row does not count.
    EXPECT_NE(run.output.find("\r\n55 AA "), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "");
}

// Needs the emulator but no installed image, since the ROMs are built here. A failing ROM must not
// end the program: each run still exits with 0 and the failure is reported among the errors.
TEST(VideoRomRuns, RomsThatFail) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    // Lacks the signature, so it is refused for that and not for anything its code does.
    const std::string garbage = rom_file({'h', 'e', 'l', 'l', 'o'});
    const std::string loops = rom_file({0x55, 0xAA, 0x01, 0xEB, 0xFE});  // jmp $ at its entry
    const std::string divides = rom_file({0x55, 0xAA, 0x01, 0x31, 0xC0, 0xF7, 0xF0});  // xor ax,ax; div ax
    const std::string invalid = rom_file({0x55, 0xAA, 0x01, 0x0F, 0x0B});                // ud2
    const std::string small = rom_file(small_rom());
    const struct {
        std::string rom, output, error;
    } cases[] = {
        {garbage, requires_vga, "no option ROM signature"},
        {loops, requires_vga, "initialisation stopped after 2000000 instructions"},
        {divides, requires_vga, "initialisation processor exception 00h"},
        {invalid, requires_vga, "initialisation processor exception 06h"},
        // A HLT is no return: the run goes on. The call that loops is stopped
        // and leaves the registers as they were.
        {small,
         crlf_lines({"Q7 Software VGA Identification Demo.", "", "Active Video Adapter:",
                     "     VGA adapter with an analog monochrome monitor", "", "Inactive Video Adapter:",
                     "     VGA adapter with an analog color monitor", "", "Not VESA Compliant", "", "", ""}),
         "function 4F00h stopped after 2000000 instructions"},
    };
    for (const auto& c : cases) {
        // Two of these ROMs loop for ever and end only through the instruction budget, so each run
        // also gets a time limit of its own.
        const q7test::EndsWithin guard(q7test::budget_stop_limit, "adaptid over " + c.rom);
        const auto run = run_program("adaptid", {}, {rom_description(c.rom)});
        EXPECT_EQ(run.exit_code, 0) << c.error;
        EXPECT_EQ(run.output, c.output) << c.error;
        // A search, not a comparison, so other text around the message is allowed.
        EXPECT_NE(run.errors.find("video ROM " + c.rom + ": " + c.error), std::string::npos) << run.errors;
    }
}

TEST(VideoRomRuns, ScreenAsWithTheModelledFirmware) {
    if (!can_run(stdvga_image)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
    for (int columns : {80, 40}) {
        std::string screens[2];
        // Index 0 runs the ROM and index 1 the modelled firmware. Each run has its own directory,
        // so the second snapshot cannot overwrite the first.
        for (int model = 0; model < 2; ++model) {
            const std::string dir = q7test::make_temp_directory();
            const std::string description =
                std::string(R"({"console": {"output": "console"}, )") +
                (model ? R"("video": {"vbe": {}}, )" : "") + R"("screen": {"columns": )" +
                std::to_string(columns) + R"(, "lines": ["old text"], "cursor": [25, 4], "snapshot": ")" + dir +
                R"(/screen.json"}})";
            const auto run = run_program("adaptid", {}, {description});
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.errors, "");
            screens[model] = q7test::read_file(dir + "/screen.json");
        }
        EXPECT_EQ(screens[0], screens[1]) << columns << " columns";
        // Two screens that both missed the output would also be equal; this rules that out.
        EXPECT_NE(screens[0].find("VESA extensions confirmed"), std::string::npos);
    }
}

TEST_F(VideoRom, WhatTheRomWritesIsWhatTheScreenShows) {
    boot(R"({"screen": {"cursor": [5, 10]}})");
    if (!can_run(stdvga_image) || !rom_mapped()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no emulator or no " << stdvga_image;
    pc::CpuRegisters teletype;
    // AH = 0Eh selects teletype output and AL carries the character, so AX is 0E51h.
    teletype.ax = 0x0E00 | 'Q';  // write a character and advance the cursor
    machine().interrupts().raise(0x10, teletype);
    EXPECT_FALSE(rom_costs().failed);
    // The cell is read through the screen object, not through the ROM, so both must use the same
    // memory. The character belongs where the cursor stood, and the cursor then moves from column
    // 10 to 11 on the same row.
    EXPECT_EQ(screen().cell_character(5, 10), 'Q');
    uint8_t row = 0, column = 0;
    screen().hardware_cursor(row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 11);
}
