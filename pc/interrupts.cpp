#include "pc/interrupts.hpp"

#include "pc/dos/dos_services.hpp"
#include "pc/firmware/clock.hpp"
#include "pc/firmware/video_bios.hpp"

namespace pc {

void raise_interrupt(uint8_t number, CpuRegisters& registers) {
    switch (number) {
        case 0x10: firmware::video_interrupt(registers); break;
        case 0x1A: firmware::clock_interrupt(registers); break;
        case 0x20: dos::terminate_interrupt(registers); break;
        case 0x21: dos::dos_interrupt(registers); break;
        default: break;  // no service behind this vector: registers unchanged
    }
}

}  // namespace pc
