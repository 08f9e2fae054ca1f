// The memory a freshly started stand-in PC shows, before the screen and
// the program are set up: vectors, BIOS data area, DOS area, ROM images.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "pc/dos/dos_services.hpp"
#include "pc/firmware/bios_data_area.hpp"
#include "pc/firmware/memory_map.hpp"
#include "pc/firmware/rom_images.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/refused_call.hpp"
#include "support/required.hpp"

namespace {

constexpr uint16_t data = pc::layout::bios_data_segment;
namespace bda = pc::layout::bda;

// A missing or unreadable file comes back as an empty string, because the exception is swallowed.
// InstalledRomImages relies on this to skip on a host without the images instead of failing.
std::string file_bytes(const std::string& path) {
    std::string bytes;
    try {
        bytes = q7test::read_file(path);
    } catch (...) {
    }
    return bytes;
}

// Each test builds on a machine's memory as it is before the firmware
// lays anything.
class MemoryMap : public ::testing::Test {
protected:
    // The firmware's memory map, then DOS started over it.
    void build(const pc::MachineDescription& description = {}) {
        pc::firmware::lay_memory_map(memory, description);
        pc::dos::Dos::lay_kernel(memory);
    }

    uint8_t read_byte(uint16_t segment, uint16_t offset) { return memory.read_byte(segment, offset); }
    uint16_t read_word(uint16_t segment, uint16_t offset) { return memory.read_word(segment, offset); }
    uint8_t read_linear(uint32_t address) { return memory.read(address); }

    // The far pointer of vector `number` as segment * 65536 + offset.
    uint32_t vector(int number) {
        // An entry is four bytes, offset word first and segment word second. Vector 21h lies at
        // 0084h: the words 0184h and 0070h there combine to 0x00700184.
        return uint32_t(read_word(0, uint16_t(number * 4 + 2))) << 16 | read_word(0, uint16_t(number * 4));
    }

    // gtest constructs a new fixture for each test, so writes and lifted protection in one test do
    // not reach the next.
    pc::Memory memory;
};

TEST_F(MemoryMap, VectorsPointAtFirmwareAndDosEntries) {
    build();
    // A target of 0 means the vector stays null. The DOS entries are four bytes apart from
    // 0070:0180, so vector 2Fh is at 0180h + 15 * 4 = 01BCh. F000:FF53 is shared by vectors with
    // no handler of their own.
    const struct {
        int number;
        uint32_t target;
    } cases[] = {
        {0x00, 0x00700100}, {0x05, 0xF000FF54}, {0x08, 0xF000FEA5}, {0x09, 0xF000E987},
        {0x10, 0xF000F065}, {0x11, 0xF000F84D}, {0x12, 0xF000F841}, {0x13, 0xF000E3FE},
        {0x16, 0xF000E82E}, {0x1A, 0xF000FE6E}, {0x1C, 0xF000FF53}, {0x1D, 0xF000F0A4},
        {0x1F, 0x00000000}, {0x20, 0x00700180}, {0x21, 0x00700184}, {0x2F, 0x007001BC},
        {0x30, 0xF000FF53}, {0x60, 0x00000000}, {0x70, 0xF000FF53}, {0x78, 0x00000000},
        {0xFF, 0x00000000},
    };
    for (const auto& c : cases) EXPECT_EQ(vector(c.number), c.target) << "vector " << std::hex << c.number;
    // Each DOS vector lands on a return from interrupt.
    for (int number = 0x20; number <= 0x2F; ++number)
        EXPECT_EQ(read_byte(0x0070, uint16_t(vector(number) & 0xFFFF)), 0xCF) << number;
}

TEST_F(MemoryMap, DosKernelAreaHoldsTheCharacterDeviceChain) {
    build();
    std::string names;
    uint16_t offset = 0;
    // The chain starts at 0070:0000 and ends at a link offset of FFFFh. Only the offset half of
    // each link is followed, so every header must stay in segment 0070h. The guard stops a chain
    // that loops after ten headers, and the name comparison then fails instead of the test
    // hanging.
    for (int guard = 0; guard < 10 && offset != 0xFFFF; ++guard) {
        // A device name fills eight bytes, padded with spaces and not terminated, hence the
        // padding in the expected string.
        for (uint16_t c = 0; c < 8; ++c) names += char(read_byte(0x0070, uint16_t(offset + 10 + c)));
        EXPECT_TRUE(read_word(0x0070, uint16_t(offset + 4)) & 0x8000);  // character device
        offset = read_word(0x0070, offset);
    }
    EXPECT_EQ(names, "CON     AUX     PRN     CLOCK$  ");
}

TEST_F(MemoryMap, BiosDataAreaOutsideTheVideoFields) {
    build();
    EXPECT_EQ(read_word(data, bda::serial_ports), 0x03F8);
    EXPECT_EQ(read_word(data, bda::printer_ports), 0x0378);
    EXPECT_EQ(read_word(data, bda::extended_data_segment), 0x0000);  // none below 640 KiB
    EXPECT_EQ(read_word(data, bda::equipment), 0x4423);
    EXPECT_EQ(read_word(data, bda::memory_kib), 640);
    // Head equal to tail means an empty keyboard buffer. Both must hold the buffer's own start
    // offset, or the first key read would come from elsewhere.
    EXPECT_EQ(read_word(data, bda::keyboard_head), bda::keyboard_buffer);
    EXPECT_EQ(read_word(data, bda::keyboard_tail), bda::keyboard_buffer);
    EXPECT_EQ(read_word(data, bda::keyboard_buffer_start), 0x001E);
    EXPECT_EQ(read_word(data, bda::keyboard_buffer_end), 0x003E);
    // The text screen writes the video fields; nothing here does.
    for (uint16_t at = bda::video_mode; at <= bda::palette; ++at) EXPECT_EQ(read_byte(data, at), 0) << std::hex << at;
    // The check is split in two because, in the standard BIOS layout, the timer count and the
    // keyboard buffer bounds lie between these ranges and are filled in.
    for (uint16_t at = bda::rows_minus_one; at <= bda::display_combination; ++at)
        EXPECT_EQ(read_byte(data, at), 0) << std::hex << at;
}

TEST_F(MemoryMap, TimerTicksFollowTheHostClock) {
    // The expected counts fit a day of 0x1800B0 ticks, rounded down: an hour is 65543.33 and gives
    // 0x10007, and noon is exactly half, 0xC0058. The last millisecond gives 0x1800AF, and a later
    // one must not go beyond it.
    const struct {
        uint32_t milliseconds;
        uint32_t ticks;
    } cases[] = {{0, 0}, {1000, 18}, {3600000, 0x10007}, {43200000, 0xC0058},
                 {86399999, 0x1800AF}, {86400999, 0x1800AF}};  // a leap second stays in the day
    for (const auto& c : cases) EXPECT_EQ(pc::firmware::timer_ticks_at(c.milliseconds), c.ticks) << c.milliseconds;

    // Local time of day is used, not UTC. With tm_sec at 60 in a leap second the sum can reach
    // 86400999 ms, the last case above.
    const auto now_ticks = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        return pc::firmware::timer_ticks_at(
            uint32_t((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + now.tv_nsec / 1000000));
    };
    // The clock moves while build runs, so the laid count cannot be compared with one exact value.
    // It is held between a reading taken before and one taken after.
    const uint32_t before = now_ticks();
    build();
    const uint32_t after = now_ticks();
    // The count is 32 bits wide with its low word first. It passes 16 bits after about an hour, so
    // both words are needed.
    const uint32_t ticks = uint32_t(read_word(data, bda::timer_ticks + 2)) << 16 | read_word(data, bda::timer_ticks);
    if (after >= before) {  // not across midnight
        EXPECT_GE(ticks, before);
        EXPECT_LE(ticks, after);
    }
}

TEST_F(MemoryMap, InstalledRomImages) {
    const std::string video = file_bytes(pc::firmware::default_video_rom_path);
    const std::string system = file_bytes(pc::firmware::system_rom_path);
    // The size is tested as well as the presence: with a system image under 128 KiB the unsigned
    // subtraction for tail below would wrap.
    if (video.empty() || system.size() < 0x20000) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "firmware images not installed";
    build();
    EXPECT_EQ(read_byte(0xC000, 0), 0x55);
    EXPECT_EQ(read_byte(0xC000, 1), 0xAA);
    // This samples the image rather than comparing every byte. The odd stride makes the samples
    // fall at different offsets from page to page.
    for (uint32_t i = 0; i < video.size(); i += 509)
        ASSERT_EQ(read_linear(0xC0000 + i), uint8_t(video[i])) << i;
    EXPECT_EQ(read_linear(0xC0000 + uint32_t(video.size())), 0xFF);
    EXPECT_EQ(read_linear(0xDFFFF), 0xFF);
    // Only the last 128 KiB of a system image is visible, since its end must meet the top of the
    // MiB. For a 256 KiB file the byte at E0000h is file byte 20000h.
    const size_t tail = system.size() - 0x20000;
    for (uint32_t i = 0; i < 0x20000; i += 499)
        ASSERT_EQ(read_linear(0xE0000 + i), uint8_t(system[tail + i])) << i;
    EXPECT_EQ(read_byte(0xF000, 0xFFF0), 0xEA);  // the reset vector: a far jump
    EXPECT_EQ(read_byte(0xF000, 0xFF53), 0xCF);  // where unused vectors point
}

// These tests call map_rom_images directly with files they make themselves, and never build(), so
// they do not depend on the images installed on the host.
class RomImages : public MemoryMap {
protected:
    // Byte i is first + i * 7, cut to eight bits, so a test can work out what any address should
    // read from the file index alone. From 55h the bytes run 55h, 5Ch, 63h.
    std::string image(const std::string& name, size_t size, uint8_t first) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char(uint8_t(first + i * 7));
        const std::string path = directory + "/" + name;
        q7test::write_file(path, bytes);
        return path;
    }
    const std::string directory = q7test::make_temp_directory();
};

TEST_F(RomImages, WithoutImagesTheRomAreaReadsFF) {
    pc::firmware::map_rom_images(memory, directory + "/none.bin", directory + "/none.bin");
    for (uint32_t a = 0xC0000; a < 0x100000; a += 0x1FF) ASSERT_EQ(read_linear(a), 0xFF) << std::hex << a;
    EXPECT_EQ(read_linear(0xFFFFF), 0xFF);
    // The byte just below the ROM area still reads as zeroed memory, so the FFh fill must not
    // spill downwards.
    EXPECT_EQ(read_linear(0xBFFFF), 0x00);
}

TEST_F(RomImages, PlacesAndCutsImages) {
    const struct {
        size_t video_size, system_size;
    } cases[] = {
        {0x800, 0x10000},   // a short system image ends at the top: F0000h-FFFFFh
        {0x30000, 0x40000}, // too large: the video ROM's first 128 KiB, the system's last
    };
    // Both cases map into the same memory, so the second also shows that new images replace those
    // already mapped.
    for (const auto& c : cases) {
        const std::string video_path = image("video.bin", c.video_size, 0x11);
        const std::string system_path = image("system.bin", c.system_size, 0x22);
        pc::firmware::map_rom_images(memory, video_path, system_path);

        const size_t video_laid = std::min<size_t>(c.video_size, 0x20000);
        const size_t system_laid = std::min<size_t>(c.system_size, 0x20000);
        // A 10000h byte system image starts at F0000h; one cut to 20000h bytes starts at E0000h.
        const uint32_t system_start = 0x100000 - uint32_t(system_laid);
        EXPECT_EQ(read_linear(0xC0000), 0x11);
        // For the 800h byte image the last index is 7FFh, and 11h + 7FFh * 7 cut to eight bits is
        // 0Ah.
        EXPECT_EQ(read_linear(0xC0000 + uint32_t(video_laid) - 1), uint8_t(0x11 + (video_laid - 1) * 7));
        EXPECT_EQ(read_linear(system_start), uint8_t(0x22 + (c.system_size - system_laid) * 7));
        EXPECT_EQ(read_linear(0xFFFFF), uint8_t(0x22 + (c.system_size - 1) * 7));
        // A gap exists only where the image is shorter than its 128 KiB window, so the oversized
        // case has nothing to check here.
        if (video_laid < 0x20000) {
            EXPECT_EQ(read_linear(0xC0000 + uint32_t(video_laid)), 0xFF);
        }
        if (system_start > 0xE0000) {
            EXPECT_EQ(read_linear(0xE0000), 0xFF);
        }
    }
}

// The room an image leaves empty reads FFh without being stored; what is
// laid there, or written once it is no longer read-only, stays, and the
// rest reads FFh as before.
TEST_F(RomImages, EmptySocketReadsFFUntilSomethingIsLaidThere) {
    pc::firmware::map_rom_images(memory, image("video.bin", 0x800, 0x55), directory + "/none.bin");
    EXPECT_EQ(read_linear(0xC0800), 0xFF);
    // The compared run crosses from the image's last stored byte, 4Eh, into the empty room, so
    // holds must see the same FFh that a plain read gives.
    EXPECT_TRUE(memory.holds(0xC07FF, std::vector<uint8_t>{uint8_t(0x55 + 0x7FF * 7), 0xFF, 0xFF}));
    const uint8_t laid[] = {0x12, 0x34};
    // load places bytes although the area is read-only to write, which is how images get there at
    // all.
    memory.load(0xD0000, laid);
    EXPECT_EQ(read_linear(0xD0000), 0x12);
    EXPECT_EQ(read_linear(0xD0001), 0x34);
    for (uint32_t a : {0xC0800u, 0xD0002u, 0xDFFFFu}) EXPECT_EQ(read_linear(a), 0xFF) << std::hex << a;
    // Write protection is lifted for 100h bytes only. The write after it must change one byte and
    // leave its neighbour at FFh.
    memory.protect(0xC0800, 0x100, false);
    memory.write(0xC0800, 0x42);
    EXPECT_EQ(read_linear(0xC0800), 0x42);
    EXPECT_EQ(read_linear(0xC0801), 0xFF);
}

TEST_F(RomImages, RomAreaIgnoresWrites) {
    pc::firmware::map_rom_images(memory, image("video.bin", 0x800, 0x55), directory + "/none.bin");
    // One address inside the image, one just past its end, one in the empty middle and one in the
    // system ROM's window.
    for (uint32_t a : {0xC0000u, 0xC0800u, 0xD0000u, 0xFFFF0u}) {
        const uint8_t before = read_linear(a);
        memory.write(a, uint8_t(before ^ 0x5A));
        EXPECT_EQ(read_linear(a), before) << std::hex << a;
    }
    memory.write(0xBFFFF, 0x42);  // below it is memory
    EXPECT_EQ(read_linear(0xBFFFF), 0x42);
}

TEST_F(MemoryMap, DescribedVideoRomReplacesTheDefault) {
    const std::string directory = q7test::make_temp_directory();
    const std::string path = directory + "/rom.bin";
    // The Q ends the hex escape, so the file is exactly five bytes: 55h, AAh, 01h, 'Q', '7'.
    // Offset 5 is therefore the first byte past the image.
    q7test::write_file(path, std::string("\x55\xAA\x01Q7", 5));
    pc::MachineDescription description;
    description.video = pc::VideoDescription{};
    description.video->rom = path;
    build(description);
    EXPECT_EQ(read_byte(0xC000, 3), 'Q');
    EXPECT_EQ(read_byte(0xC000, 4), '7');
    EXPECT_EQ(read_byte(0xC000, 5), 0xFF);
}

// The built-in images and the blank text memory are the program's own
// pages, moved into each machine's memory: what one machine writes over
// them is its own copy, never the next machine's, whoever writes it.
TEST_F(MemoryMap, WritesOverBuiltInImagesStayInTheirMachine) {
    build();
    // This machine is never written to; it supplies the expected bytes, read before any change is
    // made. A third machine, laid after the changes, is then compared with them.
    pc::Memory fresh;
    pc::firmware::lay_memory_map(fresh, {});
    const struct {
        const char* writer;
        uint32_t address;
    } cases[] = {
        {"laid over the video ROM", 0xC0010},
        {"laid over the system firmware", 0xFFFF0},
        {"laid over the text memory", 0xB8000},
        {"written by guest code into text memory", 0xBFFFE},
    };
    std::vector<uint8_t> before;
    for (const auto& c : cases) before.push_back(fresh.read(c.address));
    for (const auto& c : cases) {
        const uint8_t changed = uint8_t(memory.read(c.address) ^ 0xA5);
        // The word "guest" in the label selects the path: write for that case, load for the
        // others. Rewording a label can change what is tested.
        if (std::string(c.writer).find("guest") != std::string::npos)
            memory.write(c.address, changed);
        else
            memory.load(c.address, std::vector<uint8_t>{changed});
        EXPECT_EQ(memory.read(c.address), changed) << c.writer;
    }
    pc::Memory next;
    pc::firmware::lay_memory_map(next, {});
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(next.read(cases[i].address), before[i]) << cases[i].writer;
}

TEST_F(MemoryMap, FreshTextMemoryIsBlankCells) {
    build();
    // The stride is even, so each sample lands on a character byte with its attribute right after
    // it.
    for (uint32_t a = 0xB8000; a < 0xC0000; a += 0x7FE) {
        ASSERT_EQ(read_linear(a), ' ') << std::hex << a;
        ASSERT_EQ(read_linear(a + 1), pc::layout::plain_attribute) << std::hex << a;
    }
}

// load_changes leaves memory as load would, whatever already lies there.
TEST_F(RomImages, LayingOnlyChangesEndsAsLaying) {
    const struct {
        const char* name;
        uint32_t address;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bytes equal to those in place", 0xC0000, {0x55, 0x62}},
        {"bytes that differ", 0x01000, {1, 2, 3}},
        {"a run across a page boundary", 0x01FFE, {9, 8, 7, 6}},
        {"into the empty socket", 0xD0000, {0x12}},
        {"wrapping at the top of the MiB", 0xFFFFF, {0x77, 0x66}},
    };
    for (const auto& c : cases) {
        // Two machines start from the same images and differ only in the call used, so load serves
        // as the reference for load_changes.
        pc::Memory laid, only_changes;
        for (pc::Memory* m : {&laid, &only_changes})
            pc::firmware::map_rom_images(*m, image("video.bin", 0x800, 0x55), directory + "/none.bin");
        laid.load(c.address, c.bytes);
        only_changes.load_changes(c.address, c.bytes);
        // Reads just before, at both ends of and just after the run catch a stray or lost byte,
        // and the two fixed addresses watch the empty room.
        for (uint32_t a : {c.address - 1, c.address, c.address + uint32_t(c.bytes.size()) - 1,
                           c.address + uint32_t(c.bytes.size()), 0xD0001u, 0xC0800u})
            EXPECT_EQ(only_changes.read(a), laid.read(a)) << c.name << " at " << std::hex << a;
    }
}

// The display learns of a screen put back even where its cells were
// there already (it compares what it shows only when told).
TEST_F(MemoryMap, LayingOnlyChangesOverTheScreenStillMarksItWritten) {
    // Laying the screen may itself set the written mark, so it is taken once and discarded before
    // the real check.
    build();
    (void)memory.take_text_screen_written();
    const std::vector<uint8_t> blank = {' ', pc::layout::plain_attribute};
    memory.load_changes(0xB8000, blank);
    EXPECT_TRUE(memory.take_text_screen_written());
    // A false result needs two things: the previous take cleared the mark, and a load outside text
    // memory does not set it.
    memory.load_changes(0x00500, blank);
    EXPECT_FALSE(memory.take_text_screen_written());
}

// Where the kernel will not move the program's pages (mremap refused, as
// a sandbox or an older kernel may), the images are copied instead: the
// memory a machine shows is the same, byte for byte.
struct MoveRefusal {
    // This becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int error;
};

class BuiltInImagesCopied : public ::testing::TestWithParam<MoveRefusal> {};

TEST_P(BuiltInImagesCopied, WhereTheKernelWillNotMoveThemTheMemoryIsTheSame) {
    // The statement runs in a child process because a seccomp filter cannot be removed once
    // installed; the other tests keep a working mremap. The reference machine is laid before the
    // refusal starts. Exit code 0 means identical memory, 2 that no filter could be set, and 3
    // that a byte differed.
    EXPECT_EXIT(
        {
            pc::Memory moved;
            pc::firmware::lay_memory_map(moved, {});
            if (!q7test::refuse_system_call(SYS_mremap, GetParam().error)) {
                std::fprintf(stderr, "no seccomp filter here");
                std::_Exit(2);
            }
            pc::Memory copied;
            pc::firmware::lay_memory_map(copied, {});
            for (uint32_t a = 0; a < pc::memory_size; ++a)
                if (copied.read(a) != moved.read(a)) std::_Exit(3);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kernels, BuiltInImagesCopied,
                         ::testing::Values(MoveRefusal{"sandbox_refusing_the_move", EPERM},
                                           MoveRefusal{"kernel_refusing_to_keep_the_pages", EINVAL}),
                         [](const ::testing::TestParamInfo<MoveRefusal>& info) { return std::string(info.param.name); });

}  // namespace
