#include "pc/interrupts.hpp"

#include <errno.h>

#include <cstdio>
#include <string>

#include "pc/firmware/guest_handler.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/hex.hpp"
#include "pc/layout.hpp"
#include "pc/program_end.hpp"

namespace pc {

namespace {

using firmware::FarPointer;

// The firmware's entry points all lie in the F000h segment.
constexpr uint32_t firmware_entries_start = uint32_t(layout::system_rom_segment) * 16;
constexpr uint32_t dos_kernel_start = uint32_t(layout::dos_kernel_segment) * 16;
constexpr uint32_t dos_kernel_size = layout::dos_kernel_bytes;

// Guest code runs mostly in the video ROM and RAM: two compares send it on.
bool maybe_a_stub(uint32_t linear) { return linear >= firmware_entries_start || linear - dos_kernel_start < dos_kernel_size; }

}  // namespace

bool Interrupts::stub_at(uint32_t linear) const {
    if (!maybe_a_stub(linear)) return false;
    return (firmware_ && firmware::Firmware::service_at(linear)) || (dos_ && dos::Dos::service_at(linear));
}

void Interrupts::answer(uint32_t linear, CpuRegisters& registers, dos::Requester requester) {
    if (firmware_) {
        if (const firmware::FirmwareService* service = firmware::Firmware::service_at(linear)) {
            firmware_->answer(*service, registers);
            return;
        }
    }
    if (dos_) {
        if (const dos::DosService* service = dos::Dos::service_at(linear)) dos_->answer(*service, registers, requester);
    }
}

// Guest code reaching a stub passes on the program's own request when the
// stub serves the interrupt the program raised, every register is as the
// program gave it (the flags aside, which a handler's PUSHF and CALL
// change) and so is every byte they point to that DOS reads; once only.
dos::Requester Interrupts::requester_at(uint32_t linear, const CpuRegisters& registers) const {
    if (!request_ || request_->served) return dos::Requester::GuestCode;
    int vector = -1;
    bool dos_service = false;
    if (const firmware::FirmwareService* service = firmware::Firmware::service_at(linear)) vector = service->vector;
    else if (const dos::DosService* service = dos::Dos::service_at(linear)) {
        vector = service->vector;
        dos_service = true;
    }
    CpuRegisters passed = registers;
    passed.flags = request_->registers.flags;
    if (vector != request_->number || passed != request_->registers) return dos::Requester::GuestCode;
    if (dos_service && dos_ && dos_->memory_read_by(request_->number, registers) != request_->memory)
        return dos::Requester::GuestCode;
    return dos::Requester::Program;
}

// Whether the entry point at `linear` is the service of interrupt
// `number` with something behind it: an IRET of its own, or another
// interrupt's service, answers a request without serving it.
bool Interrupts::serves(uint32_t linear, uint8_t number) const {
    if (firmware_) {
        if (const firmware::FirmwareService* service = firmware::Firmware::service_at(linear))
            return service->vector == number && service->answer;
    }
    if (dos_) {
        if (const dos::DosService* service = dos::Dos::service_at(linear))
            return service->vector == number && service->answer;
    }
    return false;
}

void Interrupts::run_stub(uint32_t linear, CpuRegisters& registers) {
    const dos::Requester requester = requester_at(linear, registers);
    if (requester == dos::Requester::GuestCode) cpu_.spend_for_guest(firmware::guest_service_cost);
    if (requester == dos::Requester::Program && serves(linear, request_->number)) request_->served = true;
    answer(linear, registers, requester);
}

// The video ROM's service called by guest code other than the ROM's own.
void Interrupts::before_guest_interrupt(uint8_t number, FarPointer from, const CpuRegisters& registers) {
    firmware::VideoRom* rom = firmware_ ? firmware_->video().rom() : nullptr;
    if (rom && rom->holds(firmware::read_vector(memory_, number)) && !rom->holds(from)) rom->entered_by_guest(registers);
}

// A handler in guest code. A run that does not come back leaves the
// registers as they were, and the first in a run says so on standard
// error.
void Interrupts::run_guest_handler(uint8_t number, FarPointer handler, CpuRegisters& registers) {
    firmware::VideoRom* rom = firmware_ ? firmware_->video().rom() : nullptr;
    if (rom && rom->holds(handler)) {
        rom->interrupt(handler, registers);
        return;
    }
    const firmware::GuestOutcome outcome = firmware::run_guest_interrupt_handler(cpu_, handler, registers);
    // A handler stopped by the run's end says nothing: the run's end says it.
    if (outcome.ok() || cpu_.work_spent() >= firmware::guest_work_per_run || handler_failure_told_) return;
    handler_failure_told_ = true;
    std::fprintf(stderr, "interrupt %sh handler at %s:%s: %s; the registers come back unchanged\n",
                 hex(number, 2).c_str(), hex(handler.segment, 4).c_str(), hex(handler.offset, 4).c_str(),
                 outcome.error().c_str());
}

void Interrupts::keep_guest_work_bounded() {
    const char* what = nullptr;
    uint64_t how_much = 0;
    if (guest_answers_ >= guest_answers_per_run) {
        what = "of the program's requests left unanswered by DOS and the firmware";
        how_much = guest_answers_;
    } else if (cpu_.work_spent() >= firmware::guest_work_per_run) {
        what = "steps of guest work (instructions, memory and port accesses, entries, services and what DOS did for it)";
        how_much = cpu_.work_spent();
    }
    if (!what) return;
    ender_.stop_run(std::to_string(how_much) + " " + what);
}

void Interrupts::raise(uint8_t number, CpuRegisters& registers) {
    // DOS follows the requests that pick the names the program changes.
    struct Raised {
        dos::Dos* dos;
        ~Raised() {
            if (dos) dos->program_raise_over();
        }
    } const raised{dos_};
    if (dos_) dos_->program_raises(number, registers);
    const FarPointer handler = firmware::read_vector(memory_, number);
    const uint32_t linear = firmware::linear_address_of(handler);
    if (stub_at(linear)) {
        const bool served = serves(linear, number);
        answer(linear, registers, dos::Requester::Program);
        if (!served) {
            ++guest_answers_;
            keep_guest_work_bounded();
        }
        return;
    }
    // The request stays the program's while its handler runs, however
    // that run ends.
    struct InFlight {
        std::optional<ProgramRequest>& request;
        ~InFlight() { request.reset(); }
    } const in_flight{request_};
    request_ = ProgramRequest{number, registers, dos_ ? dos_->memory_read_by(number, registers) : std::string()};
    run_guest_handler(number, handler, registers);
    if (!request_->served) ++guest_answers_;
    keep_guest_work_bounded();
}

}  // namespace pc
