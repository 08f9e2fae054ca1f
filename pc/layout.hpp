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

// Light grey on black: what the screen is blanked with and the console
// writes in.
constexpr uint8_t plain_attribute = 0x07;

// Fields of the BIOS data area (offsets in bios_data_segment).
namespace bda {
// The video firmware's: the mode, the screen's size, its pages and cursor.
constexpr uint16_t video_mode = 0x49;
constexpr uint16_t columns = 0x4A;               // word
constexpr uint16_t page_size = 0x4C;             // word, bytes
constexpr uint16_t page_start = 0x4E;            // word, offset in video memory
constexpr uint16_t cursor_positions = 0x50;      // 8 pages: column, then row, from 0
constexpr uint16_t cursor_end_line = 0x60;       // the cursor's shape: end line,
constexpr uint16_t cursor_start_line = 0x61;     // then start line (bit 5 hides it)
constexpr uint16_t active_page = 0x62;
constexpr uint16_t crtc_port = 0x63;             // word
constexpr uint16_t mode_control = 0x65;
constexpr uint16_t palette = 0x66;
constexpr uint16_t rows_minus_one = 0x84;
constexpr uint16_t character_height = 0x85;      // word
constexpr uint16_t ega_misc = 0x87;
constexpr uint16_t ega_switches = 0x88;
constexpr uint16_t vga_flags = 0x89;
}  // namespace bda

}  // namespace pc::layout
