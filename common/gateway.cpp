#include "common/gateway.hpp"

#include "pc/interrupts.hpp"
#include "pc/layout.hpp"

namespace {

// The flag bits a program may hand in: carry, parity, auxiliary carry,
// zero, sign, trap, interrupt, direction and overflow.
constexpr uint16_t defined_flags = 0x0FD5;

uint16_t word(int16_t value) { return static_cast<uint16_t>(value); }
int16_t program_word(uint16_t value) { return static_cast<int16_t>(value); }

uint16_t segment_or_data(int16_t value) {
    return value == -1 ? pc::layout::program_data_segment : word(value);
}

bool in_range(int16_t& number) {
    if (number >= 0 && number <= 255) return true;
    number = -1;
    return false;
}

}  // namespace

void call_interrupt(int16_t& number, const RegisterSet& request, RegisterSet& reply) {
    if (!in_range(number)) return;
    pc::CpuRegisters cpu;
    cpu.ax = word(request.ax);
    cpu.bx = word(request.bx);
    cpu.cx = word(request.cx);
    cpu.dx = word(request.dx);
    cpu.bp = word(request.bp);
    cpu.si = word(request.si);
    cpu.di = word(request.di);
    cpu.flags = word(request.flags) & defined_flags;
    cpu.ds = cpu.es = pc::layout::program_data_segment;
    pc::raise_interrupt(uint8_t(number), cpu);
    reply = {program_word(cpu.ax), program_word(cpu.bx), program_word(cpu.cx), program_word(cpu.dx),
             program_word(cpu.bp), program_word(cpu.si), program_word(cpu.di), program_word(cpu.flags)};
}

void call_interrupt_ex(int16_t& number, const RegisterSetEx& request, RegisterSetEx& reply) {
    if (!in_range(number)) return;
    pc::CpuRegisters cpu;
    cpu.ax = word(request.ax);
    cpu.bx = word(request.bx);
    cpu.cx = word(request.cx);
    cpu.dx = word(request.dx);
    cpu.bp = word(request.bp);
    cpu.si = word(request.si);
    cpu.di = word(request.di);
    cpu.flags = word(request.flags) & defined_flags;
    cpu.ds = segment_or_data(request.ds);
    cpu.es = segment_or_data(request.es);
    pc::raise_interrupt(uint8_t(number), cpu);
    reply = {program_word(cpu.ax), program_word(cpu.bx), program_word(cpu.cx), program_word(cpu.dx),
             program_word(cpu.bp), program_word(cpu.si), program_word(cpu.di), program_word(cpu.flags),
             program_word(cpu.ds), program_word(cpu.es)};
}
