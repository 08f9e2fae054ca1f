#include "common/gateway.hpp"

#include "common/console_layer.hpp"
#include "common/door.hpp"
#include "pc/layout.hpp"

namespace {

// The flag bits a program may hand in: carry, parity, auxiliary carry,
// zero, sign, trap, interrupt, direction and overflow.
constexpr uint16_t defined_flags = 0x0FD5;

// The bit pattern is kept in both directions: -1 becomes FFFFh and comes back as -1.
uint16_t word(int16_t value) { return static_cast<uint16_t>(value); }
int16_t program_word(uint16_t value) { return static_cast<int16_t>(value); }

// Because -1 selects the data segment, a request cannot name segment FFFFh itself.
uint16_t segment_or_data(int16_t value) {
    return value == -1 ? pc::layout::program_data_segment : word(value);
}

// Writes -1 through the reference, which is how the caller learns that nothing was raised.
bool in_range(int16_t& number) {
    if (number >= 0 && number <= 255) return true;
    number = -1;
    return false;
}

// The eight words both records share, in and out.
template <typename Record>
pc::CpuRegisters load_words(const Record& request) {
    // DS and ES are left for the caller to set, since only one of the record types has them.
    pc::CpuRegisters cpu;
    cpu.ax = word(request.ax);
    cpu.bx = word(request.bx);
    cpu.cx = word(request.cx);
    cpu.dx = word(request.dx);
    cpu.bp = word(request.bp);
    cpu.si = word(request.si);
    cpu.di = word(request.di);
    cpu.flags = word(request.flags) & defined_flags;
    return cpu;
}

template <typename Record>
void store_words(const pc::CpuRegisters& cpu, Record& reply) {
    reply.ax = program_word(cpu.ax);
    reply.bx = program_word(cpu.bx);
    reply.cx = program_word(cpu.cx);
    reply.dx = program_word(cpu.dx);
    reply.bp = program_word(cpu.bp);
    reply.si = program_word(cpu.si);
    reply.di = program_word(cpu.di);
    reply.flags = program_word(cpu.flags);
}

}  // namespace

// Whatever a call does (a key read, a write, a report, the end), the
// stream's held bytes are out before it.
void call_interrupt(int16_t& number, const RegisterSet& request, RegisterSet& reply) {
    if (!in_range(number)) return;
    send_held_stream();
    pc::CpuRegisters cpu = load_words(request);
    cpu.ds = cpu.es = pc::layout::program_data_segment;
    door().interrupts.raise(uint8_t(number), cpu);
    store_words(cpu, reply);
}

void call_interrupt_ex(int16_t& number, const RegisterSetEx& request, RegisterSetEx& reply) {
    if (!in_range(number)) return;
    send_held_stream();
    pc::CpuRegisters cpu = load_words(request);
    cpu.ds = segment_or_data(request.ds);
    cpu.es = segment_or_data(request.es);
    door().interrupts.raise(uint8_t(number), cpu);
    store_words(cpu, reply);
    reply.ds = program_word(cpu.ds);
    reply.es = program_word(cpu.es);
}
