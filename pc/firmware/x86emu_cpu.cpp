#include "pc/firmware/x86emu_cpu.hpp"

#include "pc/firmware/video_ports.hpp"
#include "pc/interrupts.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

#if defined(Q7_HAVE_X86EMU)
#include <x86emu.h>
#endif

namespace pc::firmware {

namespace {

uint64_t instructions_total = 0;

// The guest's stack and our return address: free conventional memory
// below the video areas. The return address holds a HLT, but the run
// ends by its address alone, before that byte is ever fetched.
constexpr uint16_t guest_stack_segment = layout::emulator_stack_segment;
constexpr uint16_t guest_stack_top = 0xFFF0;
constexpr uint16_t sentinel_segment = layout::emulator_stack_segment;
constexpr uint16_t sentinel_offset = 0xFFF0;
constexpr uint32_t sentinel_address = linear_address(sentinel_segment, sentinel_offset);
constexpr uint8_t hlt_opcode = 0xF4;

}  // namespace

uint64_t guest_instructions_total() { return instructions_total; }

#if defined(Q7_HAVE_X86EMU)

namespace {

x86emu_t* emulator = nullptr;
int stub_nesting = 0;  // native services running for guest code, that may run guest code again
bool faulted = false;
uint8_t fault_number = 0;

uint32_t read_guest(uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(read_linear(address + i)) << (8 * i);
    return value;
}

void write_guest(uint32_t address, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) write_linear(address + i, uint8_t(value >> (8 * i)));
}

void note_read(GuestAccessLog& log, uint32_t address, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        const uint32_t at = (address + i) & (memory_size - 1);
        if (log.flags[at]) continue;  // an input already, or the guest's own byte
        log.flags[at] = GuestAccessLog::input;
        log.input_values[at] = uint8_t(value >> (8 * i));
    }
}

void note_write(GuestAccessLog& log, uint32_t address, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        const uint32_t at = (address + i) & (memory_size - 1);
        if (!is_rom(at)) log.flags[at] |= GuestAccessLog::written;
    }
}

GuestAccessLog* log_of(x86emu_t* emu) { return static_cast<GuestAccessLog*>(emu->_private); }

// Memory that the stand-in reads or writes on the guest's behalf (the
// return address it pushes and pops) counts as the guest's own access.
uint32_t read_for_guest(x86emu_t* emu, uint32_t address, unsigned bytes) {
    const uint32_t value = read_guest(address, bytes);
    if (GuestAccessLog* log = log_of(emu)) note_read(*log, address, value, bytes);
    return value;
}

void write_for_guest(x86emu_t* emu, uint32_t address, uint32_t value, unsigned bytes) {
    if (GuestAccessLog* log = log_of(emu)) note_write(*log, address, bytes);
    write_guest(address, value, bytes);
}

// Every memory and port access of the guest comes here, so that ROM marks,
// first-read watches and the port model all hold.
unsigned guest_access(x86emu_t* emu, u32 address, u32* value, unsigned type) {
    const unsigned size = type & 0xFF;
    const unsigned bytes = size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
    if (GuestAccessLog* log = log_of(emu)) {
        const unsigned kind = type & ~0xFFu;
        if (kind == X86EMU_MEMIO_W) note_write(*log, address, bytes);
        else if (kind == X86EMU_MEMIO_R || kind == X86EMU_MEMIO_X)
            note_read(*log, address, read_guest(address, bytes), bytes);
    }
    switch (type & ~0xFFu) {
        case X86EMU_MEMIO_R:
        case X86EMU_MEMIO_X:
            *value = bytes == 1 ? read_linear(address) : read_guest(address, bytes);
            break;
        case X86EMU_MEMIO_W:
            if (bytes == 1) write_linear(address, uint8_t(*value));
            else write_guest(address, *value, bytes);
            break;
        case X86EMU_MEMIO_I: *value = read_video_port(uint16_t(address), bytes); break;
        case X86EMU_MEMIO_O: write_video_port(uint16_t(address), *value, bytes); break;
        default: break;
    }
    return 0;
}

uint32_t code_address(x86emu_t* emu) { return emu->x86.R_CS_BASE + emu->x86.R_EIP; }

// Nonzero stops the run before the instruction at CS:IP: at our return
// address, and at a trap stub, whose service runs outside the emulator.
int at_return_or_stub(x86emu_t* emu) {
    const uint32_t address = code_address(emu);
    return address == sentinel_address || native_service_at(address) != NativeService::None ? 1 : 0;
}

// Returning 1 means the interrupt is dealt with here; 0 lets the emulator
// take the vector.
int guest_interrupt(x86emu_t* emu, u8 number, unsigned type) {
    // The emulator raises a divide error as a restartable interrupt and the
    // other exceptions as faults; either way the guest code is broken.
    if ((type & 0xFF) == INTR_TYPE_FAULT || (type & INTR_MODE_RESTART)) {
        faulted = true;
        fault_number = number;
        x86emu_stop(emu);
        return 1;
    }
    return 0;  // the emulator takes the vector from the table
}

x86emu_t* the_emulator() {
    if (!emulator) {
        emulator = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
        x86emu_set_memio_handler(emulator, guest_access);
        x86emu_set_code_handler(emulator, at_return_or_stub);
        x86emu_set_intr_handler(emulator, guest_interrupt);
    }
    return emulator;
}

void load_general_registers(x86emu_t* emu, const CpuRegisters& r) {
    emu->x86.R_EAX = r.ax;
    emu->x86.R_EBX = r.bx;
    emu->x86.R_ECX = r.cx;
    emu->x86.R_EDX = r.dx;
    emu->x86.R_EBP = r.bp;
    emu->x86.R_ESI = r.si;
    emu->x86.R_EDI = r.di;
    emu->x86.R_EFLG = (r.flags & 0x0FD5) | 0x0002;
    x86emu_set_seg_register(emu, emu->x86.R_DS_SEL, r.ds);
    x86emu_set_seg_register(emu, emu->x86.R_ES_SEL, r.es);
}

void load_registers(x86emu_t* emu, const CpuRegisters& r) {
    load_general_registers(emu, r);
    x86emu_set_seg_register(emu, emu->x86.R_FS_SEL, 0);
    x86emu_set_seg_register(emu, emu->x86.R_GS_SEL, 0);
    // A call made by a service that guest code reached goes on below that
    // code's stack rather than over it.
    if (stub_nesting == 0) {
        x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, guest_stack_segment);
        emu->x86.R_ESP = guest_stack_top;
    }
}

void store_registers(x86emu_t* emu, CpuRegisters& r) {
    r.ax = uint16_t(emu->x86.R_EAX);
    r.bx = uint16_t(emu->x86.R_EBX);
    r.cx = uint16_t(emu->x86.R_ECX);
    r.dx = uint16_t(emu->x86.R_EDX);
    r.bp = uint16_t(emu->x86.R_EBP);
    r.si = uint16_t(emu->x86.R_ESI);
    r.di = uint16_t(emu->x86.R_EDI);
    r.flags = uint16_t(emu->x86.R_EFLG);
    r.ds = emu->x86.R_DS;
    r.es = emu->x86.R_ES;
}

void push_word(x86emu_t* emu, uint16_t value) {
    emu->x86.R_SP = uint16_t(emu->x86.R_SP - 2);
    write_for_guest(emu, linear_address(emu->x86.R_SS, emu->x86.R_SP), value, 2);
}

uint16_t pop_word(x86emu_t* emu) {
    const uint16_t value = uint16_t(read_for_guest(emu, linear_address(emu->x86.R_SS, emu->x86.R_SP), 2));
    emu->x86.R_SP = uint16_t(emu->x86.R_SP + 2);
    return value;
}

// The emulator's whole state, put back when a native service that may
// have run guest code of its own is done.
struct SavedEmulator {
    x86emu_t* emu;
    x86emu_regs_t x86;
    uint64_t max_instr;
    explicit SavedEmulator(x86emu_t* e) : emu(e), x86(e->x86), max_instr(e->max_instr) { ++stub_nesting; }
    ~SavedEmulator() {
        --stub_nesting;
        emu->x86 = x86;
        emu->max_instr = max_instr;
    }
};

// Guest code reached a trap stub, by INT or by a far call behind a PUSHF:
// the stack holds the return address and the caller's flags. The service
// runs natively and returns as a handler does that leaves its flags
// (RETF 2).
void run_stub(x86emu_t* emu, NativeService service) {
    const uint16_t ip = pop_word(emu);
    const uint16_t cs = pop_word(emu);
    CpuRegisters registers;
    store_registers(emu, registers);
    registers.flags = pop_word(emu);
    {
        const SavedEmulator saved(emu);
        run_native_service(service, registers);
    }
    load_general_registers(emu, registers);
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, cs);
    emu->x86.R_EIP = ip;
}

// Runs from CS:IP as set until the guest reaches the return address, runs
// out of budget or faults. A HLT elsewhere only pauses the processor until
// the next interrupt, so the run goes on after it.
GuestRun run(x86emu_t* emu, CpuRegisters& registers, uint64_t budget) {
    write_for_guest(emu, sentinel_address, hlt_opcode, 1);
    faulted = false;
    const uint64_t start = emu->x86.R_TSC;
    emu->max_instr = start + budget;
    GuestRun result;
    for (;;) {
        const uint64_t before = emu->x86.R_TSC;
        const unsigned why = x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
        // A stop that ran nothing still spends budget, so no stop can
        // repeat for ever.
        if (emu->x86.R_TSC == before) ++emu->x86.R_TSC;
        result.cs = emu->x86.R_CS;
        result.ip = uint16_t(emu->x86.R_EIP);
        if (faulted) { result.stop = GuestStop::Fault; result.fault = fault_number; break; }
        if (code_address(emu) == sentinel_address) { result.stop = GuestStop::Returned; break; }
        if (const NativeService service = native_service_at(code_address(emu)); service != NativeService::None) {
            run_stub(emu, service);
            ++result.native_services;
            continue;
        }
        if ((why & X86EMU_RUN_MAX_INSTR) || emu->x86.R_TSC >= emu->max_instr) {
            result.stop = GuestStop::OutOfBudget;
            break;
        }
    }
    result.instructions = emu->x86.R_TSC - start;
    instructions_total += result.instructions;
    if (result.stop == GuestStop::Returned) store_registers(emu, registers);
    return result;
}

// A log for the length of one call; a call that a native service makes
// for the guest keeps the log of the run it is part of.
struct LogInstalled {
    x86emu_t* emu;
    void* outer;
    LogInstalled(x86emu_t* e, GuestAccessLog* log) : emu(e), outer(e->_private) {
        if (log) emu->_private = log;
    }
    ~LogInstalled() { emu->_private = outer; }
};

}  // namespace

GuestRun call_guest_far(uint16_t segment, uint16_t offset, CpuRegisters& registers, uint64_t budget,
                        GuestAccessLog* log) {
    x86emu_t* emu = the_emulator();
    const LogInstalled installed(emu, log);
    load_registers(emu, registers);
    push_word(emu, sentinel_segment);
    push_word(emu, sentinel_offset);
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, segment);
    emu->x86.R_EIP = offset;
    return run(emu, registers, budget);
}

GuestRun call_guest_interrupt(FarPointer handler, CpuRegisters& registers, uint64_t budget, GuestAccessLog* log) {
    x86emu_t* emu = the_emulator();
    const LogInstalled installed(emu, log);
    load_registers(emu, registers);
    push_word(emu, uint16_t(emu->x86.R_EFLG));
    push_word(emu, sentinel_segment);
    push_word(emu, sentinel_offset);
    emu->x86.R_EFLG &= ~uint32_t(F_IF | F_TF);
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, handler.segment);
    emu->x86.R_EIP = handler.offset;
    return run(emu, registers, budget);
}

bool guest_emulator_built() { return true; }

#else  // built without the emulator

bool guest_emulator_built() { return false; }

GuestRun call_guest_far(uint16_t, uint16_t, CpuRegisters&, uint64_t, GuestAccessLog*) {
    return GuestRun{GuestStop::NoEmulator};
}

GuestRun call_guest_interrupt(FarPointer, CpuRegisters&, uint64_t, GuestAccessLog*) {
    return GuestRun{GuestStop::NoEmulator};
}

#endif

}  // namespace pc::firmware
