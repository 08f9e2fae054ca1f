#include "pc/dos/dos_services.hpp"

#include <signal.h>

#include <string>

#include "pc/dos/console_device.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/layout.hpp"
#include "pc/machine.hpp"
#include "pc/memory.hpp"

namespace pc::dos {

namespace {

DosState& state() { return current_machine().dos_state(); }

bool same_pointer(firmware::FarPointer a, firmware::FarPointer b) {
    return a.segment == b.segment && a.offset == b.offset;
}

// AH = 25h: set an interrupt vector. A program that takes over vector 23h
// decides what Ctrl+C does; the host's interrupt signal then stops nothing.
DosResult set_vector(CpuRegisters& r) {
    firmware::write_vector(r.al(), {r.ds, r.dx});
    if (r.al() == 0x23)
        signal(SIGINT, same_pointer(firmware::read_vector(0x23), state().break_handler) ? SIG_DFL : SIG_IGN);
    return DosResult::success();
}

// AH = 35h: get an interrupt vector into ES:BX.
DosResult get_vector(CpuRegisters& r) {
    const firmware::FarPointer vector = firmware::read_vector(r.al());
    r.bx = vector.offset;
    r.es = vector.segment;
    return DosResult::success();
}

// AH = 33h: the extended break check and a few system values.
DosResult break_state(CpuRegisters& r) {
    switch (r.al()) {
        case 0x00: r.set_dl(state().break_check ? 1 : 0); break;
        case 0x01: state().break_check = r.dl() != 0; break;
        case 0x05: r.set_dl(3); break;  // booted from C:
        default: r.set_al(0xFF); break;
    }
    return DosResult::success();
}

std::string bytes_at(uint16_t segment, uint16_t offset, uint16_t count) {
    std::string bytes(count, '\0');
    for (uint16_t i = 0; i < count; ++i) bytes[i] = char(read_byte(segment, uint16_t(offset + i)));
    return bytes;
}

// AH = 40h: write CX bytes from DS:DX to handle BX. A write that the host
// refuses reports fewer bytes; the caller decides whether that matters.
uint16_t write_to_handle(uint16_t handle, const std::string& bytes) {
    if (handle != 2 && handle_is_console(1)) {
        console_write(bytes);
        return uint16_t(bytes.size());
    }
    return uint16_t(host_write(handle == 2 ? 2 : 1, bytes));
}

DosResult write_handle(CpuRegisters& r) {
    if (r.bx > 2) return DosResult::failure(error_code::invalid_handle);
    r.ax = write_to_handle(r.bx, bytes_at(r.ds, r.dx, r.cx));
    return DosResult::success();
}

// AX = 4400h: device information of a handle.
DosResult io_control(CpuRegisters& r) {
    if (r.al() != 0x00) return DosResult::failure(error_code::invalid_function);
    if (r.bx > 2) return DosResult::failure(error_code::invalid_handle);
    r.dx = device_information(r.bx);
    r.ax = r.dx;
    return DosResult::success();
}

void read_key_into_al(CpuRegisters& r) { r.set_al(console_read_key().value_or(0)); }

// AH = 0Ch: empty the keyboard buffer, then run the input function in AL.
void flush_and_read(CpuRegisters& r) {
    console_discard_keys();
    if (r.al() == 0x01 || r.al() == 0x06 || r.al() == 0x07 || r.al() == 0x08) {
        if (r.al() == 0x06 && r.dl() != 0xFF) return;
        read_key_into_al(r);
    }
}

// Runs a service that answers with a DosResult and turns the result into
// the carry flag and AX: the one place where DOS errors reach registers.
void answer(CpuRegisters& r, DosResult (*service)(CpuRegisters&)) {
    const DosResult result = service(r);
    if (result.ok()) {
        r.set_carry(false);
    } else {
        r.set_carry(true);
        r.ax = *result.error;
    }
}

}  // namespace

DosState start_dos() { return {true, firmware::read_vector(0x23)}; }

void dos_interrupt(CpuRegisters& r) {
    switch (r.ah()) {
        case 0x00: throw ProgramEnd{0};
        case 0x06:
            if (r.dl() == 0xFF) {
                if (console_key_waiting()) read_key_into_al(r);
                else r.set_al(0);
            } else {
                write_to_handle(1, std::string(1, char(r.dl())));
                r.set_al(r.dl());
            }
            break;
        case 0x07:
        case 0x08: read_key_into_al(r); break;
        case 0x0B: r.set_al(console_key_waiting() ? 0xFF : 0x00); break;
        case 0x0C: flush_and_read(r); break;
        case 0x1A: answer(r, set_disk_transfer_area); break;
        case 0x25: answer(r, set_vector); break;
        case 0x30: r.ax = 0x0005; r.bx = 0; r.cx = 0; break;  // DOS 5.0
        case 0x33: break_state(r); break;
        case 0x35: answer(r, get_vector); break;
        case 0x40: answer(r, write_handle); break;
        case 0x43: answer(r, file_attributes); break;
        case 0x44: answer(r, io_control); break;
        case 0x4C: throw ProgramEnd{r.al()};
        case 0x4E: answer(r, find_first_file); break;
        case 0x4F: answer(r, find_next_file); break;
        case 0x62: r.bx = layout::psp_segment; break;
        default: break;  // not known here: registers unchanged
    }
}

void terminate_interrupt(CpuRegisters&) { throw ProgramEnd{0}; }

}  // namespace pc::dos
