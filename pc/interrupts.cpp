#include "pc/interrupts.hpp"

#include <cstdio>
#include <string>

#include "pc/dos/dos_services.hpp"
#include "pc/firmware/clock.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/firmware/video_bios.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/guest_handler.hpp"
#include "pc/machine.hpp"

namespace pc {

namespace {

using firmware::FarPointer;
namespace entry = firmware::entry;

struct Stub {
    FarPointer at;
    NativeService service;
};

// Every firmware entry that is code, and DOS's entries. The tables among
// the firmware's vectors (1Dh, 1Eh, 41h, 43h) are data, not stubs.
constexpr Stub stubs[] = {
    {firmware::firmware_entry(entry::video), NativeService::Video},
    {firmware::firmware_entry(entry::time_of_day), NativeService::TimeOfDay},
    {firmware::dos_entry(0x20), NativeService::Terminate},
    {firmware::dos_entry(0x21), NativeService::Dos},
    {firmware::firmware_entry(entry::nmi), NativeService::NoService},
    {firmware::firmware_entry(entry::disk), NativeService::NoService},
    {firmware::firmware_entry(entry::bootstrap), NativeService::NoService},
    {firmware::firmware_entry(entry::serial), NativeService::NoService},
    {firmware::firmware_entry(entry::keyboard), NativeService::NoService},
    {firmware::firmware_entry(entry::keyboard_irq), NativeService::NoService},
    {firmware::firmware_entry(entry::diskette), NativeService::NoService},
    {firmware::firmware_entry(entry::diskette_irq), NativeService::NoService},
    {firmware::firmware_entry(entry::printer), NativeService::NoService},
    {firmware::firmware_entry(entry::memory_size), NativeService::NoService},
    {firmware::firmware_entry(entry::equipment), NativeService::NoService},
    {firmware::firmware_entry(entry::system_services), NativeService::NoService},
    {firmware::firmware_entry(entry::timer_irq), NativeService::NoService},
    {firmware::firmware_entry(entry::dummy_return), NativeService::NoService},
    {firmware::firmware_entry(entry::print_screen), NativeService::NoService},
};

// DOS's other entries, 0070:0100 (int 00h) and those of 22h..2Fh.
bool other_dos_entry(uint32_t linear) {
    if (linear == firmware::linear_address_of(firmware::dos_entry(0x00))) return true;
    const uint32_t first = firmware::linear_address_of(firmware::dos_entry(0x22));
    const uint32_t last = firmware::linear_address_of(firmware::dos_entry(0x2F));
    return linear >= first && linear <= last && (linear - first) % 4 == 0;
}

constexpr uint32_t system_rom_start = uint32_t(layout::system_rom_segment) * 16;
constexpr uint32_t dos_kernel_start = uint32_t(layout::dos_kernel_segment) * 16;
constexpr uint32_t dos_kernel_size = 0x1000;

// A handler in guest code. A run that does not come back leaves the
// registers as they were, and says so on standard error.
void run_guest_handler(uint8_t number, FarPointer handler, CpuRegisters& registers) {
    current_machine().complete_power_on();
    if (firmware::video_rom_holds(handler)) {
        firmware::rom_video_interrupt(handler, registers);
        return;
    }
    const std::string failure = firmware::run_guest_interrupt_handler(handler, registers);
    if (!failure.empty())
        std::fprintf(stderr, "interrupt %02Xh handler at %04X:%04X: %s; the registers come back unchanged\n",
                     number, handler.segment, handler.offset, failure.c_str());
}

}  // namespace

NativeService native_service_at(uint32_t linear) {
    // Guest code runs mostly in the video ROM and RAM: two compares send it on.
    if (linear < system_rom_start && linear - dos_kernel_start >= dos_kernel_size) return NativeService::None;
    for (const Stub& stub : stubs)
        if (firmware::linear_address_of(stub.at) == linear) return stub.service;
    return other_dos_entry(linear) ? NativeService::NoService : NativeService::None;
}

void run_native_service(NativeService service, CpuRegisters& registers) {
    switch (service) {
        case NativeService::Video: firmware::video_interrupt(registers); break;
        case NativeService::TimeOfDay: firmware::clock_interrupt(registers); break;
        case NativeService::Dos: dos::dos_interrupt(registers); break;
        case NativeService::Terminate: dos::terminate_interrupt(registers); break;
        case NativeService::NoService:
        case NativeService::None: break;
    }
}

void raise_interrupt(uint8_t number, CpuRegisters& registers) {
    const FarPointer handler = firmware::read_vector(number);
    const NativeService service = native_service_at(firmware::linear_address_of(handler));
    if (service != NativeService::None) run_native_service(service, registers);
    else run_guest_handler(number, handler, registers);
}

}  // namespace pc
