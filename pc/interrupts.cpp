#include "pc/interrupts.hpp"

#include <cstdio>
#include <string>

#include "pc/firmware/guest_handler.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/hex.hpp"
#include "pc/layout.hpp"

namespace pc {

namespace {

using firmware::FarPointer;

constexpr uint32_t system_rom_start = uint32_t(layout::system_rom_segment) * 16;
constexpr uint32_t dos_kernel_start = uint32_t(layout::dos_kernel_segment) * 16;
constexpr uint32_t dos_kernel_size = layout::dos_kernel_bytes;

// Guest code runs mostly in the video ROM and RAM: two compares send it on.
bool maybe_a_stub(uint32_t linear) { return linear >= system_rom_start || linear - dos_kernel_start < dos_kernel_size; }

}  // namespace

bool Interrupts::stub_at(uint32_t linear) const {
    if (!maybe_a_stub(linear)) return false;
    return (firmware_ && firmware::Firmware::service_at(linear)) || (dos_ && dos::Dos::service_at(linear));
}

void Interrupts::run_stub(uint32_t linear, CpuRegisters& registers) {
    if (firmware_) {
        if (const firmware::FirmwareService* service = firmware::Firmware::service_at(linear)) {
            firmware_->answer(*service, registers);
            return;
        }
    }
    if (dos_) {
        if (const dos::DosService* service = dos::Dos::service_at(linear)) dos_->answer(*service, registers);
    }
}

// The video ROM's service called by guest code other than the ROM's own.
void Interrupts::before_guest_interrupt(uint8_t number, FarPointer from, const CpuRegisters& registers) {
    firmware::VideoRom* rom = firmware_ ? firmware_->video().rom() : nullptr;
    if (rom && rom->holds(firmware::read_vector(memory_, number)) && !rom->holds(from)) rom->entered_by_guest(registers);
}

// A handler in guest code. A run that does not come back leaves the
// registers as they were, and says so on standard error.
void Interrupts::run_guest_handler(uint8_t number, FarPointer handler, CpuRegisters& registers) {
    firmware::VideoRom* rom = firmware_ ? firmware_->video().rom() : nullptr;
    if (rom && rom->holds(handler)) {
        rom->interrupt(handler, registers);
        return;
    }
    const firmware::GuestOutcome outcome = firmware::run_guest_interrupt_handler(cpu_, handler, registers);
    if (!outcome.ok())
        std::fprintf(stderr, "interrupt %sh handler at %s:%s: %s; the registers come back unchanged\n",
                     hex(number, 2).c_str(), hex(handler.segment, 4).c_str(), hex(handler.offset, 4).c_str(),
                     outcome.error().c_str());
}

void Interrupts::raise(uint8_t number, CpuRegisters& registers) {
    const FarPointer handler = firmware::read_vector(memory_, number);
    const uint32_t linear = firmware::linear_address_of(handler);
    if (stub_at(linear)) run_stub(linear, registers);
    else run_guest_handler(number, handler, registers);
}

}  // namespace pc
