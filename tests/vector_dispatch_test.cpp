// Every interrupt goes where its vector points: the stand-in's services
// behind their stubs, anything else on the emulated processor, whose own
// INTs and far calls to an old vector follow the same rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/ends_within.hpp"
#include "support/machine_fixture.hpp"
#include "support/required.hpp"

namespace {

// Free conventional memory for handlers laid by a test.
constexpr uint16_t code_segment = 0x0600;

struct DispatchCase {
    const char* name;
    uint8_t vector;
    std::vector<uint8_t> code;  // laid at 0600:0000; the old vector at 0600:0020
    uint16_t ax;                // request
    uint16_t want_ax, want_cx, want_dx;
};

void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

const DispatchCase dispatch_cases[] = {
    // mov cx,1999h; mov dx,1231h; clc; retf 2
    {"clock_handler_in_ram", 0x1A, {0xB9, 0x99, 0x19, 0xBA, 0x31, 0x12, 0xF8, 0xCA, 0x02, 0x00}, 0x0400,
     0x0400, 0x1999, 0x1231},
    // pushf; call far [cs:0020h]; mov dl,25h; retf 2: the old clock answers,
    // the chained handler changes the day.
    {"chained_clock_handler_calls_the_old_vector",
     0x1A,
     {0x9C, 0x2E, 0xFF, 0x1E, 0x20, 0x00, 0xB2, 0x25, 0xCA, 0x02, 0x00},
     0x0400,
     0x0400,
     0x2024,
     0x1225},
    // mov ah,30h; int 21h; iret: guest code's INT reaches DOS's stub.
    {"user_vector_whose_code_asks_dos", 0x60, {0xB4, 0x30, 0xCD, 0x21, 0xCF}, 0x0000, 0x0005, 0, 0},
};

class VectorDispatch : public q7test::MachineFixture, public testing::WithParamInterface<DispatchCase> {
protected:
    pc::CpuRegisters dos(uint16_t ax, uint16_t ds = 0, uint16_t dx = 0) {
        pc::CpuRegisters r;
        r.ax = ax;
        r.ds = ds;
        r.dx = dx;
        machine().interrupts().raise(0x21, r);
        return r;
    }
};

TEST_P(VectorDispatch, VectorSetThroughDosIsObeyed) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const DispatchCase& c = GetParam();
    boot(R"({"clock": {"date": "2024-12-31"}})");
    const pc::CpuRegisters old = dos(uint16_t(0x3500 | c.vector));
    memory().load(pc::linear_address(code_segment, 0), c.code);
    memory().write_word(code_segment, 0x20, old.bx);
    memory().write_word(code_segment, 0x22, old.es);

    dos(uint16_t(0x2500 | c.vector), code_segment, 0);

    // DOS's get function and a dump of the table agree with what was set.
    const pc::CpuRegisters got = dos(uint16_t(0x3500 | c.vector));
    EXPECT_EQ(got.es, code_segment);
    EXPECT_EQ(got.bx, 0);
    EXPECT_EQ(memory().read_word(0, uint16_t(c.vector * 4 + 2)), code_segment);
    EXPECT_EQ(memory().read_word(0, uint16_t(c.vector * 4)), 0);

    pc::CpuRegisters r;
    r.ax = c.ax;
    machine().interrupts().raise(c.vector, r);
    EXPECT_EQ(r.ax, c.want_ax);
    EXPECT_EQ(r.cx, c.want_cx);
    EXPECT_EQ(r.dx, c.want_dx);
    EXPECT_FALSE(r.carry_set());
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorDispatch, testing::ValuesIn(dispatch_cases),
                         [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

class StubDispatch : public q7test::MachineFixture {};

// A vector moved from one stub to another runs the other service: the
// table decides, not the interrupt's number.
TEST_F(StubDispatch, VectorPointedAtAnotherStubRunsThatService) {
    boot(R"({"clock": {"date": "2024-12-31"}})");
    pc::firmware::write_vector(memory(), 0x61, pc::firmware::read_vector(memory(), 0x1A));
    pc::firmware::write_vector(memory(), 0x1A, pc::firmware::read_vector(memory(), 0x11));  // an entry without a service
    pc::CpuRegisters moved;
    moved.ax = 0x0400;
    machine().interrupts().raise(0x61, moved);
    EXPECT_EQ(moved.cx, 0x2024);
    EXPECT_EQ(moved.dx, 0x1231);
    pc::CpuRegisters left;
    left.ax = 0x0400;
    machine().interrupts().raise(0x1A, left);
    EXPECT_EQ(left.cx, 0);
    EXPECT_EQ(left.dx, 0);
}

// A handler that never returns is stopped; the caller's registers stay.
TEST_F(StubDispatch, HandlerThatHangsLeavesTheRegisters) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    boot();
    const std::vector<uint8_t> loop = {0xEB, 0xFE};  // jmp $
    memory().load(pc::linear_address(code_segment, 0), loop);
    pc::firmware::write_vector(memory(), 0x1A, {code_segment, 0});
    pc::CpuRegisters r;
    r.ax = 0x0400;
    r.cx = 0x1111;
    testing::internal::CaptureStderr();
    {
        const q7test::EndsWithin guard(q7test::budget_stop_limit, "the handler");
        machine().interrupts().raise(0x1A, r);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.ax, 0x0400);
    EXPECT_EQ(r.cx, 0x1111);
    EXPECT_NE(errors.find("interrupt 1Ah handler at 0600:0000: stopped after"), std::string::npos) << errors;
}

}  // namespace
