#pragma once
// Software interrupts as the processor raises them: the vector table says
// where the handler is. The stand-in's own services sit behind trap stubs
// at their entry points (the firmware's table at F000h, DOS's at 0070h
// once DOS has started): a vector or a far call that leads to a stub runs
// the service natively. Whatever else a vector points to, in ROM or RAM,
// runs on the emulated processor, and the INTs of that code go the same
// way.
//
// The program's own request is followed on its way: a service that
// changes a host file serves it only, whether straight from the vector or
// passed on unchanged by a handler in guest code, its registers and the
// bytes they point to (a name, a search record) as the program gave them;
// and DOS hears of each of the program's raises, so that it knows which
// of the requests that pick names never reached it (file_services.hpp). And the work guest code
// does in one run is bounded, so that a machine whose handlers answer for
// the services (an IRET, say) cannot keep a program going for ever.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/dos/dos_services.hpp"
#include "pc/firmware/firmware.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"
#include "pc/program_end.hpp"

namespace pc {

// Far above any real run (a ROM's start and a program's calls of it take
// a handful of requests left unserved, by a video ROM's services): at
// this bound, or once guest code has spent the run's guest work
// (firmware::guest_work_per_run), the run ends with a report and exit
// code 2.
constexpr uint64_t guest_answers_per_run = 100'000;  // of the program's requests

class Interrupts final : public firmware::TrapStubs {
public:
    // `cpu` runs the handlers in guest code; it may be made after this.
    // `ender` ends the run when guest code would keep it going.
    Interrupts(Memory& memory, firmware::GuestCpu& cpu, ProgramEnder& ender)
        : memory_(memory), cpu_(cpu), ender_(ender) {}

    // The kinds of service, as each starts: their stubs answer from then on.
    void attach(firmware::Firmware& firmware) { firmware_ = &firmware; }
    void attach(dos::Dos& dos) { dos_ = &dos; }

    // What the INT instruction does from the program's side.
    void raise(uint8_t number, CpuRegisters& registers);

    bool stub_at(uint32_t linear) const override;
    void run_stub(uint32_t linear, CpuRegisters& registers) override;
    void before_guest_interrupt(uint8_t number, firmware::FarPointer from, const CpuRegisters& registers) override;

private:
    // The program's request in flight, as it raised it.
    struct ProgramRequest {
        uint8_t number = 0;
        CpuRegisters registers;
        std::string memory;  // the bytes it points to, as DOS reads them
        bool served = false;  // a service of the stand-in answered it
    };

    void answer(uint32_t linear, CpuRegisters& registers, dos::Requester requester);
    dos::Requester requester_at(uint32_t linear, const CpuRegisters& registers) const;
    bool serves(uint32_t linear, uint8_t number) const;
    void run_guest_handler(uint8_t number, firmware::FarPointer handler, CpuRegisters& registers);
    void keep_guest_work_bounded();

    Memory& memory_;
    firmware::GuestCpu& cpu_;
    ProgramEnder& ender_;
    firmware::Firmware* firmware_ = nullptr;
    dos::Dos* dos_ = nullptr;
    std::optional<ProgramRequest> request_;
    // The program's requests that no service of DOS or the firmware
    // served: guest code answered them, or an entry point with nothing of
    // that interrupt's behind it.
    uint64_t guest_answers_ = 0;
    // A handler that did not come back has been told on standard error:
    // the first is, later ones are not, so a run that fails at every call
    // still says it in one line.
    bool handler_failure_told_ = false;
};

}  // namespace pc
