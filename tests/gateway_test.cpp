// The interrupt gateway: what reaches a service and what comes back.
#include <array>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "common/gateway.hpp"
#include "common/memory.hpp"
#include "pc/layout.hpp"
#include "support/machine_fixture.hpp"

using q7test::MachineFixture;

namespace {
constexpr int16_t no_service = 0x60;  // a vector with nothing behind it
}

class Gateway : public MachineFixture {};

TEST_F(Gateway, UnknownServiceReturnsTheRequestWithDefinedFlagsOnly) {
    boot();
    RegisterSet request{0x1234, -1, 3, 4, 5, 6, 7, -1};
    RegisterSet reply;
    int16_t number = no_service;
    call_interrupt(number, request, reply);
    EXPECT_EQ(number, no_service);
    EXPECT_EQ(reply.ax, 0x1234);
    EXPECT_EQ(reply.bx, -1);
    EXPECT_EQ(reply.di, 7);
    EXPECT_EQ(uint16_t(reply.flags), 0x0FD5);
}

TEST_F(Gateway, MinusOneSegmentsAreTheDataSegment) {
    boot();
    RegisterSetEx request;
    request.ds = -1;
    request.es = 0x1234;
    RegisterSetEx reply;
    int16_t number = no_service;
    call_interrupt_ex(number, request, reply);
    EXPECT_EQ(uint16_t(reply.ds), pc::layout::program_data_segment);
    EXPECT_EQ(reply.es, 0x1234);
}

TEST_F(Gateway, NumberOutOfRangeRaisesNothing) {
    boot();
    for (int16_t bad : {int16_t(-5), int16_t(256), int16_t(-32768)}) {
        RegisterSet request{1, 2, 3, 4, 5, 6, 7, 0};
        RegisterSet reply{9, 9, 9, 9, 9, 9, 9, 9};
        int16_t number = bad;
        call_interrupt(number, request, reply);
        EXPECT_EQ(number, -1);
        EXPECT_EQ(reply.ax, 9);
        EXPECT_EQ(reply.flags, 9);
        RegisterSetEx request_ex, reply_ex;
        reply_ex.ds = 77;
        number = bad;
        call_interrupt_ex(number, request_ex, reply_ex);
        EXPECT_EQ(number, -1);
        EXPECT_EQ(reply_ex.ds, 77);
    }
}

TEST_F(Gateway, RequestAndReplyMayBeOneRecord) {
    boot(R"({"clock": {"cx": "0x2024", "dx": "0x1231"}})");
    RegisterSet registers;
    registers.ax = 0x0400;
    registers.flags = 1;  // carry in: the clock clears it
    int16_t number = 0x1A;
    call_interrupt(number, registers, registers);
    EXPECT_EQ(registers.cx, 0x2024);
    EXPECT_EQ(registers.dx, 0x1231);
    EXPECT_EQ(registers.flags & carry_flag, 0);
}

TEST_F(Gateway, PeekByteWrapsInsideTheSegment) {
    // Linear FFEFh lies in the command tail, 0FF0:00EFh: there the tail
    // from 0FF0:0081h, a blank and the argument, holds the argument's
    // 110th byte, a Z (5Ah).
    boot(R"({"memory": [{"at": "1234:FFFF", "bytes": "AB CD"}]})", {std::string(109, 'x') + "Zyy"});
    // The second byte went to the next linear address, 1234:FFFF + 1.
    EXPECT_EQ(peek_byte(0x1234, -1), 0xAB);
    EXPECT_EQ(peek_byte(0x2234, 0x0000), 0xCD);
    EXPECT_EQ(peek_byte(0x2233, 0x000F), 0xAB);  // the same linear address by another pair
    // FFFF:FFFF is 64 KiB above linear FFEFh: the A20 gate is off.
    EXPECT_EQ(peek_byte(-1, -1), 0x5A);
}

TEST_F(Gateway, DataBlocksAreWhatServicesSee) {
    boot();
    const DataBlock block = reserve_data(4);
    const DataBlock next = reserve_data(2);
    ASSERT_EQ(next.offset, block.offset + 4);
    store_data_bytes(next, "ZZ", 0);
    store_data_bytes(block, "ABCDEF", 0x20);  // longer than the block: cut at its end
    EXPECT_EQ(block.segment, pc::layout::program_data_segment);
    EXPECT_EQ(peek_byte(block.segment, block.offset), 'A');
    EXPECT_EQ(peek_byte(block.segment, block.offset + 3), 'D');
    EXPECT_EQ(peek_byte(next.segment, next.offset), 'Z');
    EXPECT_EQ(load_data_byte(block, 4), 0);  // outside the block: nothing, whatever lies there
    store_data_bytes(block, "AB", 0x20);     // a shorter text: the rest filled
    EXPECT_EQ(peek_byte(block.segment, block.offset + 3), ' ');
}

// A block is stored in runs; one that runs past FFFFh goes on at offset 0
// of its own segment, and one that runs into video memory goes on there.
struct WrapCase {
    const char* name;
    uint16_t segment, offset;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class DataBlockWrap : public MachineFixture, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(DataBlockWrap, StoresWrapAsSingleBytesDo) {
    boot(R"({"console": {"output": "redirected"}})");
    const WrapCase& c = GetParam();
    const DataBlock block{c.segment, c.offset, 80};  // longer than one run of fill bytes
    const std::string text(20, 'T');
    const int16_t beyond = peek_byte(c.segment, uint16_t(c.offset + block.size));
    store_data_bytes(block, text, '-');
    for (uint16_t i = 0; i < block.size; ++i)
        ASSERT_EQ(peek_byte(c.segment, uint16_t(c.offset + i)), i < text.size() ? 'T' : '-') << i;
    // The byte at the next linear address of the last offset was never part of it.
    EXPECT_EQ(peek_byte(c.segment, uint16_t(c.offset + block.size)), beyond);

    store_data_bytes(block, std::string_view("0123456789"));
    for (uint16_t i = 0; i < block.size; ++i)
        ASSERT_EQ(peek_byte(c.segment, uint16_t(c.offset + i)), i < 10 ? '0' + i : i < 20 ? 'T' : '-') << i;

    // DOS reads a written text the same way.
    RegisterSetEx request, reply;
    request.ax = 0x4000;
    request.bx = 1;
    request.cx = 30;
    request.ds = int16_t(c.segment);
    request.dx = int16_t(c.offset);
    int16_t number = 0x21;
    call_interrupt_ex(number, request, reply);
    EXPECT_EQ(reply.ax, 30);
    EXPECT_EQ(stream, "0123456789" + std::string(10, 'T') + std::string(10, '-'));
}

TEST_P(DataBlockWrap, LoadsWrapAsSingleBytesDo) {
    boot();
    const WrapCase& c = GetParam();
    const DataBlock block{c.segment, c.offset, 80};
    std::string text;
    for (int i = 0; i < block.size; ++i) text += char('A' + i % 26);
    store_data_bytes(block, text, 0);
    // From inside the block on past its end, where nothing is read.
    std::array<uint8_t, 90> bytes;
    bytes.fill(0xEE);
    load_data_bytes(block, 5, bytes);
    for (uint16_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], load_data_byte(block, uint16_t(5 + i))) << i;
    EXPECT_EQ(bytes[0], 'F');
    EXPECT_EQ(bytes[80], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataBlockWrap,
                         ::testing::Values(WrapCase{"inside_the_segment", 0x2000, 0xFFF0},
                                           WrapCase{"into_the_text_screen", 0xB7F0, 0x00F0},
                                           WrapCase{"no_wrap", 0x2000, 0x0100}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });
