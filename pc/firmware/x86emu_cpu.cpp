#include "pc/firmware/x86emu_cpu.hpp"

#include <algorithm>
#include <utility>

#include "pc/layout.hpp"

#if defined(Q7_HAVE_X86EMU)
#include <dlfcn.h>
#include <x86emu.h>
#endif

namespace pc::firmware {

#if defined(Q7_HAVE_X86EMU)
// libx86emu, loaded when the first guest call needs it, not with every
// program: most runs put every ROM call back from snapshots and never
// emulate, and loading the library costs a process about as much again as
// the rest of its start. Only these entries are used, each through here.
struct X86emuLibrary {
    static constexpr const char* soname = "libx86emu.so.3";  // Debian's libx86emu3
    void* handle = nullptr;
    decltype(&::x86emu_new) new_emulator = nullptr;
    decltype(&::x86emu_done) done = nullptr;
    decltype(&::x86emu_run) run = nullptr;
    decltype(&::x86emu_stop) stop = nullptr;
    decltype(&::x86emu_set_seg_register) set_seg_register = nullptr;
    decltype(&::x86emu_set_memio_handler) set_memio_handler = nullptr;
    decltype(&::x86emu_set_code_handler) set_code_handler = nullptr;
    decltype(&::x86emu_set_intr_handler) set_intr_handler = nullptr;

    template <typename Entry>
    bool find(Entry& entry, const char* name) {
        entry = reinterpret_cast<Entry>(dlsym(handle, name));
        return entry != nullptr;
    }
    // False when the library or one of its entries is missing.
    bool load() {
        if (handle) return true;
        handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        if (find(new_emulator, "x86emu_new") && find(done, "x86emu_done") && find(run, "x86emu_run") &&
            find(stop, "x86emu_stop") && find(set_seg_register, "x86emu_set_seg_register") &&
            find(set_memio_handler, "x86emu_set_memio_handler") &&
            find(set_code_handler, "x86emu_set_code_handler") && find(set_intr_handler, "x86emu_set_intr_handler"))
            return true;
        dlclose(std::exchange(handle, nullptr));
        return false;
    }
};
#endif

// What the processor of one machine keeps, and what it works in.
struct GuestCpu::Workings {
    Memory& memory;
    VideoPorts& ports;
    TrapStubs& stubs;
    uint64_t instructions_total = 0;  // over every call of the run
    uint64_t work_spent = 0;          // the run's guest work, of calls that have ended
#if defined(Q7_HAVE_X86EMU)
    X86emuLibrary library;
    x86emu_t* emulator = nullptr;  // made at the first guest call
    int stub_nesting = 0;          // native services running for guest code, that may run guest code again
#endif
    Workings(Memory& m, VideoPorts& p, TrapStubs& s) : memory(m), ports(p), stubs(s) {}
    Workings(const Workings&) = delete;
    Workings& operator=(const Workings&) = delete;
#if defined(Q7_HAVE_X86EMU)
    ~Workings() {
        if (emulator) library.done(emulator);
        if (library.handle) dlclose(library.handle);
    }
#endif
};

GuestCpu::GuestCpu(Memory& memory, VideoPorts& ports, TrapStubs& stubs)
    : workings_(std::make_unique<Workings>(memory, ports, stubs)) {}

GuestCpu::~GuestCpu() = default;

uint64_t GuestCpu::instructions_total() const { return workings_->instructions_total; }
uint64_t GuestCpu::work_spent() const { return workings_->work_spent; }
Memory& GuestCpu::memory() { return workings_->memory; }
VideoPorts& GuestCpu::ports() { return workings_->ports; }

namespace {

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

#if defined(Q7_HAVE_X86EMU)

namespace {

using Workings = GuestCpu::Workings;

// One guest run's bookkeeping, which the emulator's callbacks reach
// through its user pointer. The budget is spent by every instruction and
// every memory and port access the guest makes (the instruction fetches
// aside), so that a REP with a 32-bit count spends it too.
//
// A run made by a native service for guest code (nested in the run that
// reached the service) gets no more than what is left of the outer run's
// budget, and what it spends is charged to the outer run: however deep
// the calls, one call into the guest ends within the one budget. And no
// call gets more than what is left of the program's run's guest work.
struct RunContext {
    Workings* cpu = nullptr;
    RunContext* outer = nullptr;
    GuestAccessLog* log = nullptr;
    uint64_t budget = 0;
    // Counted here, not by the emulator's time stamp counter, which the
    // guest can set (WRMSR 10h).
    uint64_t instructions = 0;
    uint64_t accesses = 0;
    // Repetitions of a REP string instruction held back from its count,
    // to be put back when it ends early (REPE/REPNE) rather than spend
    // more than the budget left.
    uint32_t held_back = 0;
    bool held_back_in_ecx = false;
    bool out_of_budget = false;
    bool too_deep = false;
    bool faulted = false;
    uint8_t fault_number = 0;
};

RunContext& context_of(x86emu_t* emu) { return *static_cast<RunContext*>(emu->_private); }
Workings& cpu_of(x86emu_t* emu) { return *context_of(emu).cpu; }
X86emuLibrary& library_of(x86emu_t* emu) { return cpu_of(emu).library; }

uint32_t read_guest(Memory& memory, uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(memory.read(address + i)) << (8 * i);
    return value;
}

void write_guest(Memory& memory, uint32_t address, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) memory.write(address + i, uint8_t(value >> (8 * i)));
}

void note_read(GuestAccessLog& log, uint32_t address, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        const uint32_t at = (address + i) & (memory_size - 1);
        if (log.flags[at]) continue;  // an input already, or the guest's own byte
        log.flags[at] = GuestAccessLog::input;
        log.input_values[at] = uint8_t(value >> (8 * i));
    }
}

void note_write(const Memory& memory, GuestAccessLog& log, uint32_t address, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        const uint32_t at = (address + i) & (memory_size - 1);
        if (!memory.is_rom(at)) log.flags[at] |= GuestAccessLog::written;
    }
}

GuestAccessLog* log_of(x86emu_t* emu) { return context_of(emu).log; }

// Memory that the stand-in reads or writes on the guest's behalf (the
// return address it pushes and pops) counts as the guest's own access.
uint32_t read_for_guest(x86emu_t* emu, uint32_t address, unsigned bytes) {
    const uint32_t value = read_guest(cpu_of(emu).memory, address, bytes);
    if (GuestAccessLog* log = log_of(emu)) note_read(*log, address, value, bytes);
    return value;
}

void write_for_guest(x86emu_t* emu, uint32_t address, uint32_t value, unsigned bytes) {
    Memory& memory = cpu_of(emu).memory;
    if (GuestAccessLog* log = log_of(emu)) note_write(memory, *log, address, bytes);
    write_guest(memory, address, value, bytes);
}

// Every memory and port access of the guest comes here, so that ROM marks,
// first-read watches and the port model all hold.
unsigned guest_access(x86emu_t* emu, u32 address, u32* value, unsigned type) {
    const unsigned size = type & 0xFF;
    const unsigned bytes = size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
    const unsigned kind = type & ~0xFFu;
    Workings& cpu = cpu_of(emu);
    if (kind != X86EMU_MEMIO_X) ++context_of(emu).accesses;
    if (GuestAccessLog* log = log_of(emu)) {
        if (kind == X86EMU_MEMIO_W) note_write(cpu.memory, *log, address, bytes);
        else if (kind == X86EMU_MEMIO_R || kind == X86EMU_MEMIO_X)
            note_read(*log, address, read_guest(cpu.memory, address, bytes), bytes);
    }
    switch (kind) {
        case X86EMU_MEMIO_R:
        case X86EMU_MEMIO_X:
            *value = bytes == 1 ? cpu.memory.read(address) : read_guest(cpu.memory, address, bytes);
            break;
        case X86EMU_MEMIO_W:
            if (bytes == 1) cpu.memory.write(address, uint8_t(*value));
            else write_guest(cpu.memory, address, *value, bytes);
            break;
        case X86EMU_MEMIO_I: *value = cpu.ports.read(uint16_t(address), bytes); break;
        case X86EMU_MEMIO_O: cpu.ports.write(uint16_t(address), *value, bytes); break;
        default: break;
    }
    return 0;
}

uint32_t code_address(x86emu_t* emu) { return emu->x86.R_CS_BASE + emu->x86.R_EIP; }

uint64_t spent(const RunContext& run) { return run.instructions + run.accesses; }

int stop_for_fault(x86emu_t* emu, uint8_t number) {
    RunContext& run = context_of(emu);
    run.faulted = true;
    run.fault_number = number;
    library_of(emu).stop(emu);
    return 1;
}

// The instruction at CS:IP as far as the checks below need it. Prefixes
// toggle the operand and address size as the emulator's decoder does.
struct Instruction {
    bool data32 = false, addr32 = false, rep = false;
    uint8_t opcode = 0, next = 0;  // `next`: the byte after the opcode (ModRM, or AAM's base)
};

Instruction decode_instruction(x86emu_t* emu) {
    const bool code32 = ACC_D(emu->x86.R_CS_ACC);
    const auto byte_at = [&](uint32_t i) {
        const uint32_t offset = code32 ? emu->x86.R_EIP + i : uint16_t(emu->x86.R_IP + i);
        return cpu_of(emu).memory.read(emu->x86.R_CS_BASE + offset);
    };
    Instruction instruction;
    instruction.data32 = instruction.addr32 = code32;
    uint32_t at = 0;
    for (; at < 15; ++at) {  // no instruction is longer
        const uint8_t byte = byte_at(at);
        if (byte == 0x66) instruction.data32 = !instruction.data32;
        else if (byte == 0x67) instruction.addr32 = !instruction.addr32;
        else if (byte == 0xF2 || byte == 0xF3) instruction.rep = true;
        else if (byte != 0x26 && byte != 0x2E && byte != 0x36 && byte != 0x3E && byte != 0x64 && byte != 0x65 &&
                 byte != 0xF0)
            break;
    }
    instruction.opcode = byte_at(at);
    instruction.next = byte_at(at + 1);
    return instruction;
}

bool is_string_instruction(uint8_t opcode) {
    return (opcode >= 0x6C && opcode <= 0x6F) || (opcode >= 0xA4 && opcode <= 0xA7) ||
           (opcode >= 0xAA && opcode <= 0xAF);
}

// A divide error that the emulator would not raise but meet on the host,
// as a host division that traps: AAM with base 0, and a signed division
// of the most negative dividend (its quotient never fits, whatever the
// divisor; by -1 the host's own division overflows).
bool divides_wrongly(x86emu_t* emu, const Instruction& instruction) {
    if (instruction.opcode == 0xD4) return instruction.next == 0;
    const bool signed_divide = instruction.opcode == 0xF7 && ((instruction.next >> 3) & 7) == 7;
    if (!signed_divide) return false;
    if (instruction.data32) return emu->x86.R_EDX == 0x80000000u && emu->x86.R_EAX == 0;
    return emu->x86.R_DX == 0x8000 && emu->x86.R_AX == 0;
}

// A REP string instruction repeats inside one step of the emulator: its
// count is cut to the budget left, the rest held back.
void hold_back_repetitions(x86emu_t* emu, RunContext& run, const Instruction& instruction) {
    if (!instruction.rep || !is_string_instruction(instruction.opcode)) return;
    const uint64_t left = run.budget - spent(run);
    const uint32_t count = instruction.addr32 ? emu->x86.R_ECX : emu->x86.R_CX;
    if (count <= left) return;
    run.held_back = uint32_t(count - left);
    run.held_back_in_ecx = instruction.addr32;
    if (instruction.addr32) emu->x86.R_ECX = uint32_t(left);
    else emu->x86.R_CX = uint16_t(left);
}

// After an instruction whose repetitions were cut: one that used them all
// would have gone on past the budget; one that ended early gets its count
// back.
bool put_back_repetitions(x86emu_t* emu, RunContext& run) {
    const uint32_t held_back = std::exchange(run.held_back, 0);
    const uint32_t count = run.held_back_in_ecx ? emu->x86.R_ECX : emu->x86.R_CX;
    if (count == 0) return false;
    if (run.held_back_in_ecx) emu->x86.R_ECX += held_back;
    else emu->x86.R_CX = uint16_t(emu->x86.R_CX + held_back);
    return true;
}

// Before every instruction; nonzero stops the run before the instruction
// at CS:IP: at our return address, at a trap stub (whose service runs
// outside the emulator), when the budget is spent, and where the
// instruction would fault.
int before_instruction(x86emu_t* emu) {
    RunContext& run = context_of(emu);
    if (run.held_back && !put_back_repetitions(emu, run)) {
        run.out_of_budget = true;
        return 1;
    }
    const uint32_t address = code_address(emu);
    if (address == sentinel_address || run.cpu->stubs.stub_at(address)) return 1;
    if (spent(run) >= run.budget) {
        run.out_of_budget = true;
        return 1;
    }
    const Instruction instruction = decode_instruction(emu);
    if (divides_wrongly(emu, instruction)) return stop_for_fault(emu, 0x00);
    hold_back_repetitions(emu, run, instruction);
    ++run.instructions;
    return 0;
}

void store_registers(x86emu_t* emu, CpuRegisters& r);

// Returning 1 means the interrupt is dealt with here; 0 lets the emulator
// take the vector.
int guest_interrupt(x86emu_t* emu, u8 number, unsigned type) {
    // The emulator raises a divide error as a restartable interrupt and the
    // other exceptions as faults; either way the guest code is broken.
    if ((type & 0xFF) == INTR_TYPE_FAULT || (type & INTR_MODE_RESTART)) return stop_for_fault(emu, number);
    CpuRegisters registers;
    store_registers(emu, registers);
    cpu_of(emu).stubs.before_guest_interrupt(number, FarPointer{emu->x86.R_CS, uint16_t(emu->x86.R_EIP)}, registers);
    return 0;  // the emulator takes the vector from the table
}

// Null when the library cannot be loaded.
x86emu_t* emulator_of(Workings& cpu) {
    x86emu_t*& emulator = cpu.emulator;
    X86emuLibrary& library = cpu.library;
    if (!emulator && library.load()) {
        emulator = library.new_emulator(X86EMU_PERM_RWX, 0);
        library.set_memio_handler(emulator, guest_access);
        library.set_code_handler(emulator, before_instruction);
        library.set_intr_handler(emulator, guest_interrupt);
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
    library_of(emu).set_seg_register(emu, emu->x86.R_DS_SEL, r.ds);
    library_of(emu).set_seg_register(emu, emu->x86.R_ES_SEL, r.es);
}

void load_registers(x86emu_t* emu, const CpuRegisters& r) {
    load_general_registers(emu, r);
    library_of(emu).set_seg_register(emu, emu->x86.R_FS_SEL, 0);
    library_of(emu).set_seg_register(emu, emu->x86.R_GS_SEL, 0);
    // A call made by a service that guest code reached goes on below that
    // code's stack rather than over it.
    if (cpu_of(emu).stub_nesting == 0) {
        library_of(emu).set_seg_register(emu, emu->x86.R_SS_SEL, guest_stack_segment);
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
    Workings& cpu;
    x86emu_regs_t x86;
    uint64_t max_instr;
    explicit SavedEmulator(x86emu_t* e) : emu(e), cpu(cpu_of(e)), x86(e->x86), max_instr(e->max_instr) {
        ++cpu.stub_nesting;
    }
    ~SavedEmulator() {
        --cpu.stub_nesting;
        emu->x86 = x86;
        emu->max_instr = max_instr;
    }
};

// Guest code reached a trap stub, by INT or by a far call behind a PUSHF:
// the stack holds the return address and the caller's flags. The service
// runs natively and returns as a handler does that leaves its flags
// (RETF 2).
void run_stub(x86emu_t* emu, uint32_t stub) {
    Workings& cpu = cpu_of(emu);
    if (cpu.stub_nesting >= guest_nesting_limit) {
        context_of(emu).too_deep = true;
        return;
    }
    const uint16_t ip = pop_word(emu);
    const uint16_t cs = pop_word(emu);
    CpuRegisters registers;
    store_registers(emu, registers);
    registers.flags = pop_word(emu);
    {
        const SavedEmulator saved(emu);
        cpu.stubs.run_stub(stub, registers);
    }
    load_general_registers(emu, registers);
    library_of(emu).set_seg_register(emu, emu->x86.R_CS_SEL, cs);
    emu->x86.R_EIP = ip;
}

// The program's run's guest work that calls in flight, this one and those
// it is nested in, have spent, and that ended calls have.
uint64_t run_work_spent(const RunContext& context) {
    uint64_t total = context.cpu->work_spent;
    for (const RunContext* call = &context; call; call = call->outer) total += spent(*call);
    return total;
}

// Runs from CS:IP as set until the guest reaches the return address, runs
// out of budget or faults. A HLT elsewhere only pauses the processor until
// the next interrupt, so the run goes on after it.
GuestRun run(x86emu_t* emu, CpuRegisters& registers, uint64_t budget) {
    write_for_guest(emu, sentinel_address, hlt_opcode, 1);
    RunContext& context = context_of(emu);
    if (context.outer)
        budget = std::min(budget, context.outer->budget - std::min(context.outer->budget, spent(*context.outer)));
    budget = std::min(budget, guest_work_per_run - std::min(guest_work_per_run, run_work_spent(context)));
    context.budget = budget;
    context.accesses += guest_entry_cost;
    GuestRun result;
    for (;;) {
        const uint64_t before = spent(context);
        // The budget is kept by before_instruction, before every instruction.
        library_of(emu).run(emu, 0);
        // A stop that ran nothing still spends budget, so no stop can
        // repeat for ever.
        if (spent(context) == before) ++context.accesses;
        result.cs = emu->x86.R_CS;
        result.ip = uint16_t(emu->x86.R_EIP);
        if (context.faulted) { result.stop = GuestStop::Fault; result.fault = context.fault_number; break; }
        if (code_address(emu) == sentinel_address) { result.stop = GuestStop::Returned; break; }
        if (const uint32_t at = code_address(emu); context.cpu->stubs.stub_at(at)) {
            run_stub(emu, at);
            if (context.too_deep) { result.stop = GuestStop::TooDeep; break; }
            ++result.native_services;
            continue;
        }
        if (context.out_of_budget || spent(context) >= context.budget) {
            result.stop = GuestStop::OutOfBudget;
            break;
        }
    }
    if (result.stop == GuestStop::OutOfBudget && run_work_spent(context) >= guest_work_per_run)
        result.stop = GuestStop::RunSpent;
    result.instructions = context.instructions;
    context.cpu->instructions_total += result.instructions;
    if (context.outer) context.outer->accesses += spent(context);
    else context.cpu->work_spent += spent(context);
    if (result.stop == GuestStop::Returned) store_registers(emu, registers);
    return result;
}

// A run's bookkeeping for the length of one call; a call that a native
// service makes for the guest has its own, and the outer run's comes back
// after it.
struct ContextInstalled {
    x86emu_t* emu;
    void* outer;
    RunContext context;
    ContextInstalled(x86emu_t* e, Workings& cpu, GuestAccessLog* log) : emu(e), outer(e->_private) {
        context.cpu = &cpu;
        context.outer = static_cast<RunContext*>(outer);
        context.log = log;
        emu->_private = &context;
    }
    ~ContextInstalled() { emu->_private = outer; }
    ContextInstalled(const ContextInstalled&) = delete;
    ContextInstalled& operator=(const ContextInstalled&) = delete;
};

}  // namespace

GuestRun GuestCpu::call_far(uint16_t segment, uint16_t offset, CpuRegisters& registers, uint64_t budget,
                           GuestAccessLog* log) {
    x86emu_t* emu = emulator_of(*workings_);
    if (!emu) return GuestRun{GuestStop::NoEmulator};
    const ContextInstalled installed(emu, *workings_, log);
    load_registers(emu, registers);
    push_word(emu, sentinel_segment);
    push_word(emu, sentinel_offset);
    library_of(emu).set_seg_register(emu, emu->x86.R_CS_SEL, segment);
    emu->x86.R_EIP = offset;
    return run(emu, registers, budget);
}

GuestRun GuestCpu::call_interrupt(FarPointer handler, CpuRegisters& registers, uint64_t budget,
                                 GuestAccessLog* log) {
    x86emu_t* emu = emulator_of(*workings_);
    if (!emu) return GuestRun{GuestStop::NoEmulator};
    const ContextInstalled installed(emu, *workings_, log);
    load_registers(emu, registers);
    push_word(emu, uint16_t(emu->x86.R_EFLG));
    push_word(emu, sentinel_segment);
    push_word(emu, sentinel_offset);
    emu->x86.R_EFLG &= ~uint32_t(F_IF | F_TF);
    library_of(emu).set_seg_register(emu, emu->x86.R_CS_SEL, handler.segment);
    emu->x86.R_EIP = handler.offset;
    return run(emu, registers, budget);
}

bool guest_emulator_built() { return true; }

bool GuestCpu::code_waiting() const { return workings_->stub_nesting > 0; }

void GuestCpu::spend_for_guest(uint64_t steps) {
    if (x86emu_t* emu = workings_->emulator; emu && emu->_private) context_of(emu).accesses += steps;
    else workings_->work_spent += steps;
}

#else  // built without the emulator

bool guest_emulator_built() { return false; }

bool GuestCpu::code_waiting() const { return false; }

void GuestCpu::spend_for_guest(uint64_t steps) { workings_->work_spent += steps; }

GuestRun GuestCpu::call_far(uint16_t, uint16_t, CpuRegisters&, uint64_t, GuestAccessLog*) {
    return GuestRun{GuestStop::NoEmulator};
}

GuestRun GuestCpu::call_interrupt(FarPointer, CpuRegisters&, uint64_t, GuestAccessLog*) {
    return GuestRun{GuestStop::NoEmulator};
}

#endif

}  // namespace pc::firmware
