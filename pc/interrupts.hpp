#pragma once
// Software interrupts as the processor raises them: the vector table says
// where the handler is. The stand-in's own services sit behind trap stubs
// at their entry points (F000h for the firmware, 0070h for DOS): a vector
// or a far call that leads to a stub runs the service natively. Whatever
// else a vector points to, in ROM or RAM, runs on the emulated processor,
// and the INTs of that code go the same way.
#include <cstdint>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"

namespace pc {

enum class NativeService {
    None,        // no stub here: guest code
    NoService,   // an entry point without a modelled service: registers unchanged
    Video,       // int 10h until a video ROM takes the vector
    TimeOfDay,   // int 1Ah
    Dos,         // int 21h
    Terminate,   // int 20h
};

// The service whose stub is at `linear`, or None.
NativeService native_service_at(uint32_t linear);

// Runs a stub's service as its handler does, registers in and out.
void run_native_service(NativeService service, CpuRegisters& registers);

// What the INT instruction does from the program's side.
void raise_interrupt(uint8_t number, CpuRegisters& registers);

}  // namespace pc
