#pragma once
// DOS: its services behind their entry points in the kernel area at
// 0070h, one row each in its table: the vector DOS takes when it starts
// and the member that answers there. A new service is one row and one
// function.
#include <signal.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/dos/console_device.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"
#include "pc/program_end.hpp"

namespace pc::dos {

class Dos;

// Who a request comes from: the program itself (its own INT, passed on
// unchanged by any handler in between), or guest code on its own (a
// handler laid in RAM, a ROM).
enum class Requester { Program, GuestCode };

struct DosService {
    uint8_t vector;  // its entry point is firmware::dos_entry(vector)
    // Null: an IRET and no service behind it; the registers come back
    // unchanged.
    void (Dos::*answer)(CpuRegisters&, Requester);
};

// What guest code on its own may write to the host's streams in one run;
// past it DOS answers access denied. The program's own output has no
// such bound.
constexpr size_t guest_host_output_per_run = size_t(1) << 20;

class Dos {
public:
    // DOS starting over the firmware's vector table: its kernel area laid,
    // its vectors taken. `console` is its CON device, `files` its file
    // services over the drives; `ender` ends the program when it asks;
    // `guest` is charged what DOS moves for guest code's own requests.
    Dos(Memory& memory, ConsoleDevice& console, FileServices& files, ProgramEnder& ender, firmware::GuestCpu& guest);

    // What DOS lays as it starts: its kernel area with an IRET at each
    // service's entry point, and its vectors pointing there.
    static void lay_kernel(Memory& memory);

    // The service whose entry point is at `linear`, or null.
    static const DosService* service_at(uint32_t linear);
    void answer(const DosService& service, CpuRegisters& registers, Requester requester);

    // The bytes of memory that a request of interrupt `vector` with
    // `registers` points to, as DOS would read them now (none for most).
    std::string memory_read_by(uint8_t vector, const CpuRegisters& registers) const;
    // The program raises interrupt `vector`, before any handler runs; and
    // that raise has come back.
    void program_raises(uint8_t vector, const CpuRegisters& registers);
    void program_raise_over() { files_.program_request_over(); }

    // The services, as their rows name them. A function that changes a
    // host file, or picks the files that a later request changes (the
    // searches), serves the program's own request only.
    void functions(CpuRegisters& registers, Requester requester);  // int 21h: AH selects the function
    void terminate(CpuRegisters& registers, Requester requester);  // int 20h

private:
    void pick_names(CpuRegisters& registers, Requester requester);
    void serve(CpuRegisters& registers, Requester requester);
    DosResult set_vector(CpuRegisters& registers);
    DosResult get_vector(CpuRegisters& registers);
    void break_state(CpuRegisters& registers);
    DosResult write_handle(CpuRegisters& registers, Requester requester);
    DosResult io_control(CpuRegisters& registers);
    bool goes_to_host(uint16_t handle) const;
    bool guest_may_write(uint16_t handle, size_t count, Requester requester);
    uint16_t write_to_handle(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count);
    void write_character(uint8_t character, Requester requester);
    void read_key_into_al(CpuRegisters& registers);
    void flush_and_read(CpuRegisters& registers);
    void follow_break_handler();

    Memory& memory_;
    ConsoleDevice& console_;
    FileServices& files_;
    ProgramEnder& ender_;
    firmware::GuestCpu& guest_;
    size_t guest_host_output_left_ = guest_host_output_per_run;
    std::string write_bytes_;  // what a write to a handle sends, read from memory
    bool break_check_ = true;            // the extended Ctrl+C check
    firmware::FarPointer break_handler_;  // vector 23h as DOS set it up
    // What the host's interrupt signal did before the program took the
    // break key, to be put back when it gives it back.
    std::optional<struct sigaction> interrupt_action_before_;
};

}  // namespace pc::dos
