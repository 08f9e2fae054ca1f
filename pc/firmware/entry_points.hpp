#pragma once
// Where the interrupt vectors of a freshly started PC running DOS point.
// The firmware's entry points are the fixed offsets in the F000h segment
// that compatible system ROMs keep (the mapped system ROM image has its
// handlers there too); DOS's lie in its kernel area at 0070h.
#include <cstdint>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

namespace entry {

constexpr uint16_t nmi = 0xE2C3;                 // int 02h
constexpr uint16_t disk = 0xE3FE;                // int 13h
constexpr uint16_t hard_disk_parameters = 0xE401;  // int 41h (a table)
constexpr uint16_t bootstrap = 0xE6F2;           // int 19h
constexpr uint16_t serial = 0xE739;              // int 14h
constexpr uint16_t keyboard = 0xE82E;            // int 16h
constexpr uint16_t keyboard_irq = 0xE987;        // int 09h
constexpr uint16_t diskette = 0xEC59;            // int 40h
constexpr uint16_t diskette_irq = 0xEF57;        // int 0Eh
constexpr uint16_t diskette_parameters = 0xEFC7;  // int 1Eh (a table)
constexpr uint16_t printer = 0xEFD2;             // int 17h
constexpr uint16_t video = 0xF065;               // int 10h, until a video ROM takes it
constexpr uint16_t video_parameters = 0xF0A4;    // int 1Dh (a table)
constexpr uint16_t memory_size = 0xF841;         // int 12h
constexpr uint16_t equipment = 0xF84D;           // int 11h
constexpr uint16_t system_services = 0xF859;     // int 15h
constexpr uint16_t graphics_font = 0xFA6E;       // int 43h (8x8 characters 00h-7Fh)
constexpr uint16_t time_of_day = 0xFE6E;         // int 1Ah
constexpr uint16_t timer_irq = 0xFEA5;           // int 08h
constexpr uint16_t dummy_return = 0xFF53;        // an IRET: every vector without a handler
constexpr uint16_t print_screen = 0xFF54;        // int 05h

}  // namespace entry

// DOS's entry for vector `number`: one IRET each, 4 bytes apart, from
// 0070:0100 on.
constexpr FarPointer dos_entry(uint8_t number) {
    return {layout::dos_kernel_segment, uint16_t(layout::dos_entries_offset + 4 * number)};
}

constexpr FarPointer firmware_entry(uint16_t offset) { return {layout::system_rom_segment, offset}; }

constexpr uint32_t linear_address_of(FarPointer pointer) { return linear_address(pointer.segment, pointer.offset); }

}  // namespace pc::firmware
