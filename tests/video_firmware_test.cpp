// The modelled video firmware: register answers and the VBE controller
// information block as it lands in guest memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/firmware/video_model.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace {

using pc::CpuRegisters;
using pc::VideoDescription;

// Builds a one-megabyte guest memory with the modelled video firmware over it, calls the firmware
// with hand-made registers and checks what comes back in registers and memory. Where the extent of
// a write matters, canary bytes are laid round the buffer before the call and the footprint is
// measured after it; the order cannot be swapped. Pointers in the returned block are followed
// through guest memory to the texts and the mode list they name.
constexpr uint16_t buffer_segment = 0x2000;
// A written byte that happens to equal CCh cannot be told from an untouched one, so a footprint
// shows the least that was written.
constexpr uint8_t canary = 0xCC;

// Memory that holds nothing but empty ROM sockets, and the modelled video
// firmware over it.
struct ModelledFirmware {
    // The model's calls take registers alone, so it works on the memory handed to it here.
    explicit ModelledFirmware(const std::optional<VideoDescription>& video)
        : memory(empty_sockets()), model(video, memory) {}
    static pc::Memory empty_sockets() {
        pc::Memory memory;
        // From C0000h to the end of memory every byte reads FFh, as an unfitted ROM socket does;
        // below that the memory stays as constructed.
        for (uint32_t a = pc::linear_address(0xC000, 0); a < pc::memory_size; ++a) memory.write(a, 0xFF);
        return memory;
    }
    // Must stay declared before the model: members are initialised in declaration order, and the
    // model's constructor is given this memory.
    pc::Memory memory;
    pc::firmware::VideoModel model;
};

// The pair is built in place on the heap and only the pointer is handed on, so the memory keeps
// the address the model was given.
std::unique_ptr<ModelledFirmware> fresh_firmware(const std::optional<VideoDescription>& video) {
    return std::make_unique<ModelledFirmware>(video);
}

// Canary bytes over 0x800 bytes around the buffer start, so that any byte
// the firmware writes shows.
void lay_canaries(pc::Memory& memory, uint16_t offset) {
    // The cast wraps the address inside the segment. Offset 0100h covers 0000h to 07FFh; offset
    // FF00h covers FE00h to FFFFh and goes on from 0000h to 05FFh.
    for (uint16_t i = 0; i < 0x800; ++i) memory.write_byte(buffer_segment, uint16_t(offset - 0x100 + i), canary);
}

// How many bytes from the buffer's start were written (no longer canary),
// and whether anything before it or beyond the segment changed.
struct Footprint {
    // Untouched gaps before the last change count as well: if only byte 511 changed, this is 512.
    int written_to = 0;  // one past the last changed byte, counted from the buffer
    bool before_touched = false;
};

// Looks at 100h bytes before the buffer and 700h from its start, just the 800h that lay_canaries
// fills. Without canaries the result means nothing.
Footprint footprint(pc::Memory& memory, uint16_t offset) {
    Footprint f;
    for (uint16_t i = 1; i <= 0x100; ++i)
        if (memory.read_byte(buffer_segment, uint16_t(offset - i)) != canary) f.before_touched = true;
    // The loop does not stop at the first change, so the last one found sets the extent.
    for (int i = 0; i < 0x700; ++i)
        if (memory.read_byte(buffer_segment, uint16_t(offset + i)) != canary) f.written_to = i + 1;
    return f;
}

// Reads a zero-terminated text of at most 255 characters. The block's signature has no terminator
// of its own, which is why callers cut the result to four characters.
std::string text_at(pc::Memory& memory, uint16_t segment, uint16_t offset) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = memory.read_byte(segment, uint16_t(offset + i));
        if (b == 0) return text;
        text += char(b);
    }
    // A marker instead of an empty string, so that a missing terminator and an empty text fail
    // different checks.
    return "<not closed>";
}

// The registers that are not part of the request get distinct values, so one that is overwritten
// or swapped with another shows.
CpuRegisters vbe_request(uint16_t offset) {
    CpuRegisters r;
    r.ax = 0x4F00;
    r.bx = 0x1234; r.cx = 0x5678; r.dx = 0x9ABC; r.si = 0x1111; r.bp = 0x2222;
    r.es = buffer_segment;
    r.di = offset;
    r.ds = 0x3333;
    r.flags = 0x0202;
    return r;
}

// `index` is a byte offset into the block, not a word count; the sum wraps in the segment as the
// buffer does.
uint16_t word_at(pc::Memory& memory, uint16_t offset, uint16_t index) {
    return memory.read_word(buffer_segment, uint16_t(offset + index));
}

TEST(VideoFirmware, BuiltInBlockLayoutAndPointers) {
    const auto machine = fresh_firmware(std::nullopt);
    const uint16_t offset = 0x0100;
    lay_canaries(machine->memory, offset);
    CpuRegisters r = vbe_request(offset);
    const CpuRegisters before = r;
    machine->model.interrupt(r);

    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(r.es, before.es);
    EXPECT_EQ(r.di, before.di);
    EXPECT_EQ(r.bx, before.bx);
    EXPECT_EQ(r.cx, before.cx);
    EXPECT_EQ(r.dx, before.dx);
    EXPECT_EQ(r.si, before.si);
    EXPECT_EQ(r.bp, before.bp);
    EXPECT_EQ(r.ds, before.ds);

    EXPECT_EQ(text_at(machine->memory, buffer_segment, offset).substr(0, 4), "VESA");
    EXPECT_EQ(machine->memory.read_byte(buffer_segment, offset + 4), 0x00);  // minor
    EXPECT_EQ(machine->memory.read_byte(buffer_segment, offset + 5), 0x03);  // major
    // The field counts blocks of 64 KiB: 256 * 64 KiB = 16 MiB.
    EXPECT_EQ(word_at(machine->memory, offset, 0x12), 256);                       // 16 MiB

    // A far pointer is stored with its offset in the low word and its segment in the high word,
    // here at 06h and 08h.
    const uint16_t oem_offset = word_at(machine->memory, offset, 0x06), oem_segment = word_at(machine->memory, offset, 0x08);
    EXPECT_EQ(oem_segment, pc::layout::video_rom_segment);
    EXPECT_FALSE(text_at(machine->memory, oem_segment, oem_offset).empty());
    EXPECT_NE(text_at(machine->memory, oem_segment, oem_offset), "<not closed>");

    const uint16_t list_offset = word_at(machine->memory, offset, 0x0E), list_segment = word_at(machine->memory, offset, 0x10);
    EXPECT_EQ(list_segment, pc::layout::video_rom_segment);
    // The mode list ends with the word FFFFh. The bound of 200 ends the search if that word is
    // absent, and the count then fails the check below.
    int modes = 0;
    while (machine->memory.read_word(list_segment, uint16_t(list_offset + 2 * modes)) != 0xFFFF && modes < 200) ++modes;
    EXPECT_GT(modes, 0);
    EXPECT_LT(modes, 200);

    const Footprint f = footprint(machine->memory, offset);
    EXPECT_FALSE(f.before_touched);
    // A caller that did not ask for VBE 2 may have set aside only 256 bytes; more would overwrite
    // whatever follows its buffer.
    EXPECT_LE(f.written_to, 256);
}

TEST(VideoFirmware, TextsInTheRomAreaAreReadOnly) {
    const auto machine = fresh_firmware(std::nullopt);
    CpuRegisters r = vbe_request(0x0100);
    machine->model.interrupt(r);
    const uint16_t oem_offset = word_at(machine->memory, 0x0100, 0x06);
    const std::string text = text_at(machine->memory, 0xC000, oem_offset);
    // A guest write to the ROM area has to be dropped; the text is read again to show that its
    // first character stayed.
    machine->memory.write_byte(0xC000, oem_offset, 'X');
    EXPECT_EQ(text_at(machine->memory, 0xC000, oem_offset), text);
}

struct BlockCase {
    const char* name;
    std::optional<uint16_t> version;  // empty: the built-in answer
    bool caller_asks_vbe2;
    uint16_t offset;
    // An upper limit, not the exact size.
    int largest_footprint;
    // True demands more than 256 bytes and three pointers into the video ROM segment; false
    // demands a zero word at 16h.
    bool vbe2_pointers;
};

// Failure messages name the case, not the record's bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class VideoFirmwareBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(VideoFirmwareBlock, WritesNoMoreThanItMay) {
    const BlockCase& c = GetParam();
    std::optional<VideoDescription> video;
    if (c.version) {
        // The description has to exist before its VBE part can be set; left empty, it selects the
        // built-in answer.
        video = VideoDescription{};
        pc::VbeDescription vbe;
        vbe.version = *c.version;
        video->vbe = vbe;
    }
    const auto machine = fresh_firmware(video);
    lay_canaries(machine->memory, c.offset);
    // The mark "VBE2" at the buffer's start asks for the larger block. It goes in after the
    // canaries, which would overwrite it.
    if (c.caller_asks_vbe2)
        for (int i = 0; i < 4; ++i) machine->memory.write_byte(buffer_segment, uint16_t(c.offset + i), uint8_t("VBE2"[i]));
    CpuRegisters r = vbe_request(c.offset);
    machine->model.interrupt(r);

    ASSERT_EQ(r.ax, 0x004F);
    EXPECT_EQ(text_at(machine->memory, buffer_segment, c.offset).substr(0, 4), "VESA");
    const Footprint f = footprint(machine->memory, c.offset);
    EXPECT_FALSE(f.before_touched);
    EXPECT_LE(f.written_to, c.largest_footprint);
    // Nothing spills into the next segment when the buffer wraps.
    EXPECT_EQ(machine->memory.read(pc::linear_address(buffer_segment, 0xFFFF) + 1), 0);

    if (c.vbe2_pointers) {
        EXPECT_GT(f.written_to, 256);
        for (uint16_t field : {0x16, 0x1A, 0x1E}) {
            EXPECT_EQ(word_at(machine->memory, c.offset, uint16_t(field + 2)), pc::layout::video_rom_segment);
            const std::string text = text_at(machine->memory, pc::layout::video_rom_segment, word_at(machine->memory, c.offset, field));
            EXPECT_FALSE(text.empty());
            EXPECT_NE(text, "<not closed>");
        }
    } else {
        // The canaries would read CCCCh here, so 0 means that the firmware itself cleared the
        // field.
        EXPECT_EQ(word_at(machine->memory, c.offset, 0x16), 0);
    }
}

// In the wrapping case the 512 bytes start at FF00h, so the second half lies at 0000h to 00FFh of
// the same segment.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFirmwareBlock,
    testing::Values(BlockCase{"plain_request", std::nullopt, false, 0x0100, 256, false},
                    BlockCase{"vbe2_request", std::nullopt, true, 0x0100, 512, true},
                    BlockCase{"vbe2_request_to_version_1_2", 0x0102, true, 0x0100, 256, false},
                    BlockCase{"vbe2_request_to_version_2_0", 0x0200, true, 0x0100, 512, true},
                    BlockCase{"buffer_wrapping_in_its_segment", std::nullopt, true, 0xFF00, 512, true}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(VideoFirmware, DescribedVbeAnswers) {
    VideoDescription video;
    pc::VbeDescription vbe;
    // Lower case differs from the usual "VESA", so the answer must come from the description.
    vbe.signature = "vesa";
    vbe.version = 0x0102;
    video.vbe = vbe;
    const auto machine = fresh_firmware(video);
    CpuRegisters r = vbe_request(0x0100);
    machine->model.interrupt(r);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(text_at(machine->memory, buffer_segment, 0x0100).substr(0, 4), "vesa");
    EXPECT_EQ(word_at(machine->memory, 0x0100, 4), 0x0102);
}

TEST(VideoFirmware, FailedStatusOrMissingServiceLeavesTheBuffer) {
    struct Case { std::optional<pc::VbeDescription> vbe; uint16_t ax; };
    pc::VbeDescription failed;
    // AL = 4Fh says the function is supported, AH = 01h that it failed.
    failed.status = 0x014F;
    pc::VbeDescription unknown;
    unknown.status = 0x0000;
    // In the last case a video description exists but has no VBE part: AX comes back as asked.
    // With no description at all the built-in answer would apply.
    for (const Case& c : {Case{failed, 0x014F}, Case{unknown, 0x0000}, Case{std::nullopt, 0x4F00}}) {
        VideoDescription video;
        video.vbe = c.vbe;
        const auto machine = fresh_firmware(video);
        lay_canaries(machine->memory, 0x0100);
        CpuRegisters r = vbe_request(0x0100);
        machine->model.interrupt(r);
        EXPECT_EQ(r.ax, c.ax);
        EXPECT_EQ(r.es, buffer_segment);
        EXPECT_EQ(r.di, 0x0100);
        EXPECT_EQ(footprint(machine->memory, 0x0100).written_to, 0);
    }
}

TEST(VideoFirmware, DisplayCombination) {
    struct Case {
        // The outer level says whether the combination is described at all, the inner one whether
        // the service exists.
        std::optional<std::optional<pc::CombinationDescription>> combination;
        uint16_t ax, bx;
    };
    const pc::CombinationDescription mono{0x07, 0x01};
    // Undescribed gives the built-in 0008h; {07h, 01h} gives BX = 0107h, first value in BL, second
    // in BH; a described absence leaves AX and BX as requested.
    for (const Case& c : {Case{std::nullopt, 0x1A1A, 0x0008},
                          Case{std::optional<pc::CombinationDescription>{mono}, 0x1A1A, 0x0107},
                          Case{std::optional<pc::CombinationDescription>{}, 0x1A00, 0xFFFF}}) {
        VideoDescription video;
        video.combination = c.combination;
        const auto machine = fresh_firmware(video);
        CpuRegisters r;
        r.ax = 0x1A00;
        r.bx = 0xFFFF;
        r.cx = 0x4242;
        machine->model.interrupt(r);
        EXPECT_EQ(r.ax, c.ax);
        EXPECT_EQ(r.bx, c.bx);
        EXPECT_EQ(r.cx, 0x4242);
    }
}

TEST(VideoFirmware, OtherFunctionsComeBackUnchanged) {
    const auto machine = fresh_firmware(std::nullopt);
    // 1A01h and 4F01h share AH with functions that are answered, so the model must look at AL too.
    for (uint16_t ax : {0x1A01, 0x4F01, 0x0F00, 0x1B00}) {
        CpuRegisters r = vbe_request(0x0100);
        r.ax = ax;
        lay_canaries(machine->memory, 0x0100);
        machine->model.interrupt(r);
        EXPECT_EQ(r.ax, ax);
        EXPECT_EQ(r.bx, 0x1234);
        EXPECT_EQ(footprint(machine->memory, 0x0100).written_to, 0);
    }
}

}  // namespace
