#pragma once
// Where the stand-in PC keeps things in real-mode memory. A machine
// description that lays bytes into memory (its "memory" key) can use any
// area not named here; bytes laid over these areas replace what the
// machine put there.
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area
//   0050:0000  DOS communication area
//   0070:0000  DOS kernel: entry points of its services (int 20h..2Fh)
//   0FF0:0000  program segment prefix of the running program (256 bytes;
//              command tail length at 80h, text from 81h, closed by 0Dh)
//   1000:0000  program code segment (entry points the program hands to DOS)
//   2000:0000  program data segment: DS and ES, and what -1 stands for;
//              the program's records that services fill are reserved here
//   8000:0000  stack of the emulated processor while a video ROM runs;
//              its return address at 8000:FFF0
//   A000:0000  video memory (graphics); B000:0000 monochrome text
//   B800:0000  colour text screen: character, attribute per cell
//   C000:0000  video ROM
//   F000:0000  system firmware ROM (entry points at F000:E000 upwards)
#include <cstdint>

namespace pc::layout {

constexpr uint16_t vector_table_segment = 0x0000;
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t dos_data_segment = 0x0050;
constexpr uint16_t dos_kernel_segment = 0x0070;
constexpr uint16_t psp_segment = 0x0FF0;
constexpr uint16_t program_code_segment = 0x1000;
constexpr uint16_t program_data_segment = 0x2000;
// The program's reservations start here and may grow to the segment's end.
constexpr uint16_t program_data_start = 0x0100;

constexpr uint16_t emulator_stack_segment = 0x8000;

constexpr uint16_t text_screen_segment = 0xB800;
constexpr uint32_t text_screen_bytes = 0x8000;  // B800:0000 to B800:7FFF
constexpr uint16_t video_rom_segment = 0xC000;
constexpr uint16_t system_rom_segment = 0xF000;

}  // namespace pc::layout
