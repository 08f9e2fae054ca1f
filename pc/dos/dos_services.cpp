#include "pc/dos/dos_services.hpp"

#include <signal.h>

#include <algorithm>
#include <span>
#include <string>

#include "pc/dos/dos_area.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/layout.hpp"
#include "pc/program_end.hpp"

namespace pc::dos {

namespace {

// Every vector DOS takes at boot: the divide error and its own 20h-2Fh.
constexpr DosService dos_services[] = {
    {0x00, nullptr},         {0x20, &Dos::terminate}, {0x21, &Dos::functions}, {0x22, nullptr},
    {0x23, nullptr},         {0x24, nullptr},         {0x25, nullptr},         {0x26, nullptr},
    {0x27, nullptr},         {0x28, nullptr},         {0x29, nullptr},         {0x2A, nullptr},
    {0x2B, nullptr},         {0x2C, nullptr},         {0x2D, nullptr},         {0x2E, nullptr},
    {0x2F, nullptr},
};

constexpr uint8_t iret = 0xCF;

bool same_pointer(firmware::FarPointer a, firmware::FarPointer b) {
    return a.segment == b.segment && a.offset == b.offset;
}

// The `count` bytes at segment:offset into `bytes`, whose room is kept
// from one write to the next; in runs that stop where the offsets wrap
// inside the segment.
void read_bytes_at(const Memory& memory, uint16_t segment, uint16_t offset, uint16_t count, std::string& bytes) {
    bytes.resize(count);
    for (size_t done = 0; done < count;) {
        const size_t run = std::min<size_t>(count - done, 0x10000u - offset);
        memory.read_bytes(linear_address(segment, offset),
                          std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()) + done, run));
        done += run;
        offset = uint16_t(offset + run);
    }
}

// Turns a service's result into the carry flag and AX: the one place
// where DOS errors reach registers.
void answer_with(CpuRegisters& r, const DosResult& result) {
    if (result.ok()) {
        r.set_carry(false);
    } else {
        r.set_carry(true);
        r.ax = result.error();
    }
}

}  // namespace

Dos::Dos(Memory& memory, ConsoleDevice& console, FileServices& files, ProgramEnder& ender, firmware::GuestCpu& guest)
    : memory_(memory), console_(console), files_(files), ender_(ender), guest_(guest) {
    lay_kernel(memory);
    break_handler_ = firmware::read_vector(memory, 0x23);
}

void Dos::lay_kernel(Memory& memory) {
    lay_dos_area(memory);
    for (const DosService& service : dos_services) {
        const firmware::FarPointer entry = firmware::dos_entry(service.vector);
        memory.write_byte(entry.segment, entry.offset, iret);
        firmware::write_vector(memory, service.vector, entry);
    }
}

const DosService* Dos::service_at(uint32_t linear) {
    // The entry points lie 4 bytes apart from vector 00h's on.
    const uint32_t first = firmware::linear_address_of(firmware::dos_entry(0));
    if (linear < first || linear > firmware::linear_address_of(firmware::dos_entry(0xFF)) || (linear - first) % 4 != 0)
        return nullptr;
    const uint32_t vector = (linear - first) / 4;
    for (const DosService& service : dos_services)
        if (service.vector == vector) return &service;
    return nullptr;
}

std::string Dos::memory_read_by(uint8_t vector, const CpuRegisters& registers) const {
    return vector == 0x21 ? files_.memory_read_by(registers) : std::string();
}

void Dos::program_raises(uint8_t vector, const CpuRegisters& registers) {
    if (vector == 0x21) files_.program_asks(registers);
}

void Dos::answer(const DosService& service, CpuRegisters& registers, Requester requester) {
    if (service.answer) (this->*service.answer)(registers, requester);
}

// AH = 25h: set an interrupt vector. A program that takes over vector 23h
// decides what Ctrl+C does; the host's interrupt signal then stops nothing.
DosResult Dos::set_vector(CpuRegisters& r) {
    firmware::write_vector(memory_, r.al(), {r.ds, r.dx});
    if (r.al() == 0x23) follow_break_handler();
    return DosResult::success();
}

// The host's interrupt signal is ignored while vector 23h is the
// program's; given back, it does what it did before (ends the run, and
// the terminal's guard gives the terminal back first).
void Dos::follow_break_handler() {
    const bool programs_own = !same_pointer(firmware::read_vector(memory_, 0x23), break_handler_);
    if (programs_own && !interrupt_action_before_) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction before{};
        if (sigaction(SIGINT, &ignore, &before) == 0) interrupt_action_before_ = before;
    } else if (!programs_own && interrupt_action_before_) {
        sigaction(SIGINT, &*interrupt_action_before_, nullptr);
        interrupt_action_before_.reset();
    }
}

// AH = 35h: get an interrupt vector into ES:BX.
DosResult Dos::get_vector(CpuRegisters& r) {
    const firmware::FarPointer vector = firmware::read_vector(memory_, r.al());
    r.bx = vector.offset;
    r.es = vector.segment;
    return DosResult::success();
}

// AH = 33h: the extended break check and a few system values.
void Dos::break_state(CpuRegisters& r) {
    switch (r.al()) {
        case 0x00: r.set_dl(break_check_ ? 1 : 0); break;
        case 0x01: break_check_ = r.dl() != 0; break;
        case 0x05: r.set_dl(3); break;  // booted from C:
        default: r.set_al(0xFF); break;
    }
}

// Standard error always, and standard output unless it is the console.
bool Dos::goes_to_host(uint16_t handle) const { return handle == 2 || !console_.handle_is_console(1); }

// Guest code's own writes: each byte is charged to the run's guest work,
// and those to the host's streams come out of what it may write there.
bool Dos::guest_may_write(uint16_t handle, size_t count, Requester requester) {
    if (requester == Requester::Program) return true;
    guest_.spend_for_guest(count);
    if (!goes_to_host(handle)) return true;
    if (count > guest_host_output_left_) return false;
    guest_host_output_left_ -= count;
    return true;
}

// Writes to standard output or error: the console when the output is the
// console, else the host's stream. A write that the host refuses reports
// fewer bytes; the caller decides whether that matters.
uint16_t Dos::write_to_handle(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    std::string& bytes = write_bytes_;
    read_bytes_at(memory_, segment, offset, count, bytes);
    if (!goes_to_host(handle)) {
        console_.teletype(bytes);
        return uint16_t(bytes.size());
    }
    return uint16_t(console_.host_write(handle == 2 ? 2 : 1, bytes));
}

// AH = 06h with DL other than FFh: one character to standard output.
void Dos::write_character(uint8_t character, Requester requester) {
    if (!guest_may_write(1, 1, requester)) return;
    const std::string byte(1, char(character));
    if (console_.handle_is_console(1)) console_.teletype(byte);
    else console_.host_write(1, byte);
}

void Dos::read_key_into_al(CpuRegisters& r) { r.set_al(console_.read_key().value_or(0)); }

// AH = 0Ch: empty the keyboard buffer, then run the input function in AL.
void Dos::flush_and_read(CpuRegisters& r) {
    while (console_.key_waiting()) console_.read_key();
    if (r.al() == 0x01 || r.al() == 0x06 || r.al() == 0x07 || r.al() == 0x08) {
        if (r.al() == 0x06 && r.dl() != 0xFF) return;
        read_key_into_al(r);
    }
}

// AH = 40h: write CX bytes from DS:DX to handle BX.
DosResult Dos::write_handle(CpuRegisters& r, Requester requester) {
    if (r.bx > 2) return DosResult::failure(error_code::invalid_handle);
    if (!guest_may_write(r.bx, r.cx, requester)) return DosResult::failure(error_code::access_denied);
    r.ax = write_to_handle(r.bx, r.ds, r.dx, r.cx);
    return DosResult::success();
}

// AX = 4400h: device information of a handle.
DosResult Dos::io_control(CpuRegisters& r) {
    if (r.al() != 0x00) return DosResult::failure(error_code::invalid_function);
    if (r.bx > 2) return DosResult::failure(error_code::invalid_handle);
    r.dx = console_.device_information(r.bx);
    r.ax = r.dx;
    return DosResult::success();
}

// AH = 1Ah, 4Eh, 4Fh.
void Dos::pick_names(CpuRegisters& r, Requester requester) {
    if (requester != Requester::Program) {
        answer_with(r, DosResult::failure(error_code::access_denied));
        return;
    }
    const uint8_t function = r.ah();
    switch (function) {
        case 0x1A: answer_with(r, files_.set_disk_transfer_area(r)); break;
        case 0x4E: answer_with(r, files_.find_first_file(r)); break;
        default: answer_with(r, files_.find_next_file(r)); break;
    }
    files_.program_served(function);
}

// A search that guest code asks for itself is charged to its work: a
// step for each entry compared with the pattern, and for each host file
// looked at what a service costs, a call into Linux as that is.
void Dos::functions(CpuRegisters& r, Requester requester) {
    if (requester == Requester::Program) {
        serve(r, requester);
        return;
    }
    const SearchCosts before = files_.search_costs();
    serve(r, requester);
    const SearchCosts& after = files_.search_costs();
    guest_.spend_for_guest((after.compared - before.compared) +
                           (after.looked_at - before.looked_at) * firmware::guest_service_cost);
}

void Dos::serve(CpuRegisters& r, Requester requester) {
    switch (r.ah()) {
        case 0x00: ender_.end_program(0, {}); break;
        case 0x06:
            if (r.dl() == 0xFF) {
                if (console_.key_waiting()) read_key_into_al(r);
                else r.set_al(0);
            } else {
                write_character(r.dl(), requester);
                r.set_al(r.dl());
            }
            break;
        case 0x07:
        case 0x08: read_key_into_al(r); break;
        case 0x0B: r.set_al(console_.key_waiting() ? 0xFF : 0x00); break;
        case 0x0C: flush_and_read(r); break;
        // Setting the transfer area and the searches pick the names the
        // program then changes: for the program's own request alone.
        case 0x1A:
        case 0x4E:
        case 0x4F: pick_names(r, requester); break;
        case 0x25: answer_with(r, set_vector(r)); break;
        case 0x30: r.ax = 0x0005; r.bx = 0; r.cx = 0; break;  // DOS 5.0
        case 0x33: break_state(r); break;
        case 0x35: answer_with(r, get_vector(r)); break;
        case 0x40: answer_with(r, write_handle(r, requester)); break;
        case 0x43:
            // Setting attributes changes a host file: guest code asking for
            // itself, a request changed on its way, or one whose name may
            // come from guest code (file_services.hpp) is refused as access
            // denied, and nothing is looked at.
            if (r.al() == 0x01 && (requester != Requester::Program || !files_.may_change_files_for_program()))
                answer_with(r, DosResult::failure(error_code::access_denied));
            else answer_with(r, files_.file_attributes(r));
            break;
        case 0x44: answer_with(r, io_control(r)); break;
        case 0x4C: ender_.end_program(r.al(), {}); break;
        case 0x62: r.bx = layout::psp_segment; break;
        default: break;  // not known here: registers unchanged
    }
}

void Dos::terminate(CpuRegisters&, Requester) { ender_.end_program(0, {}); }

}  // namespace pc::dos
