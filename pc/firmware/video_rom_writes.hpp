#pragma once
// Where a VGA ROM's initialisation and text mode set leave their marks,
// beside the screen's cells and its fields in the BIOS data area (those
// the screen lays after the ROM, as the session left them). Until the ROM
// has powered on, a look at any of these must power it on first.
#include <cstdint>

#include "pc/firmware/vector_table.hpp"
#include "pc/layout.hpp"

namespace pc::firmware {

struct MemoryRange {
    uint32_t start = 0;
    uint32_t size = 0;
};

inline constexpr MemoryRange video_rom_writes[] = {
    {vector_address(0x10), 4},  // its video services
    {vector_address(0x1F), 4},  // the upper half of the 8x8 font
    {vector_address(0x43), 4},  // the graphics font
    {vector_address(0x6D), 4},  // where some ROMs keep their original entry
    {0x487, 4},               // EGA/VGA flags and the display combination index
    {0x4A8, 0x18},            // the video save pointer and the ROM's own fields after it
    {0xA0000, 0x10000},       // graphics memory: the font planes
    {uint32_t(layout::video_rom_segment) * 16, 0x20000},  // its image, shadowed and written during start
    {uint32_t(layout::emulator_stack_segment) * 16 + 0xFE00, 0x200},  // the emulator's stack in use
};

}  // namespace pc::firmware
