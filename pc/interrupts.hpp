#pragma once
// Software interrupts as the processor raises them: the vector table says
// where the handler is. The stand-in's own services sit behind trap stubs
// at their entry points (the firmware's table at F000h, DOS's at 0070h
// once DOS has started): a vector or a far call that leads to a stub runs
// the service natively. Whatever else a vector points to, in ROM or RAM,
// runs on the emulated processor, and the INTs of that code go the same
// way.
#include <cstdint>

#include "pc/cpu_registers.hpp"
#include "pc/dos/dos_services.hpp"
#include "pc/firmware/firmware.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"

namespace pc {

class Interrupts final : public firmware::TrapStubs {
public:
    // `cpu` runs the handlers in guest code; it may be made after this.
    Interrupts(Memory& memory, firmware::GuestCpu& cpu) : memory_(memory), cpu_(cpu) {}

    // The kinds of service, as each starts: their stubs answer from then on.
    void attach(firmware::Firmware& firmware) { firmware_ = &firmware; }
    void attach(dos::Dos& dos) { dos_ = &dos; }

    // What the INT instruction does from the program's side.
    void raise(uint8_t number, CpuRegisters& registers);

    bool stub_at(uint32_t linear) const override;
    void run_stub(uint32_t linear, CpuRegisters& registers) override;
    void before_guest_interrupt(uint8_t number, firmware::FarPointer from, const CpuRegisters& registers) override;

private:
    void run_guest_handler(uint8_t number, firmware::FarPointer handler, CpuRegisters& registers);

    Memory& memory_;
    firmware::GuestCpu& cpu_;
    firmware::Firmware* firmware_ = nullptr;
    dos::Dos* dos_ = nullptr;
};

}  // namespace pc
