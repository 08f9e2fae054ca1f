#pragma once
// Where the stand-in PC keeps things in real-mode memory. A machine
// description that lays bytes into memory (its "memory" key) can use any
// area not named here; bytes laid over these areas replace what the
// machine put there, the command tail aside.
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area
//   0050:0000  DOS communication area
//   0070:0000  DOS kernel: its device chain, and from 0070:0100 the entry
//              points of its services (vectors 00h, 20h..2Fh)
//   0FF0:0000  program segment prefix of the running program (256 bytes;
//              command tail length at 80h, text from 81h, closed by 0Dh;
//              the tail, 80h to FFh, no description may lay bytes over)
//   1000:0000  program code segment (entry points the program hands to DOS)
//   2000:0000  program data segment: DS and ES, and what -1 stands for;
//              the program's records that services fill are reserved here
//   8000:0000  stack of the emulated processor while a video ROM runs;
//              its return address at 8000:FFF0
//   A000:0000  video memory (graphics); B000:0000 monochrome text
//   B800:0000  colour text screen: character, attribute per cell
//   C000:0000  video ROM
//   E000:0000  system firmware ROM, its last 128 KiB up to F000:FFFF
//              (entry points in the F000h segment, from F000:E000 up)
#include <cstdint>

namespace pc::layout {

constexpr uint16_t vector_table_segment = 0x0000;
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t dos_data_segment = 0x0050;
constexpr uint16_t dos_kernel_segment = 0x0070;
constexpr uint16_t psp_segment = 0x0FF0;
// The command tail in the segment prefix, 80h to FFh: DOS builds it from
// the program's arguments alone, and a description may lay nothing there.
constexpr uint16_t command_tail_offset = 0x0080;
constexpr uint16_t command_tail_bytes = 0x0080;
constexpr uint16_t program_code_segment = 0x1000;
constexpr uint16_t program_data_segment = 0x2000;
// The program's reservations start here and may grow to the segment's end.
constexpr uint16_t program_data_start = 0x0100;

constexpr uint16_t emulator_stack_segment = 0x8000;

constexpr uint16_t text_screen_segment = 0xB800;
constexpr uint32_t text_screen_bytes = 0x8000;  // B800:0000 to B800:7FFF
constexpr uint16_t video_rom_segment = 0xC000;
constexpr uint16_t system_rom_segment = 0xF000;

// The DOS kernel area: its services' entry points, 4 bytes apart from
// 0070:0100, and the routine its device drivers are called at.
constexpr uint32_t dos_kernel_bytes = 0x1000;
constexpr uint16_t dos_entries_offset = 0x0100;
constexpr uint16_t dos_device_routine_offset = 0x0200;

// The ROM area, from the video ROM's socket to the top of the first MiB:
// option ROMs from C0000h to DFFFFh, the system firmware's last 128 KiB
// from E0000h (its entry points in the F000h segment). The modelled video
// firmware keeps its texts in the last 256 bytes of the C000h segment.
constexpr uint32_t rom_area_start = uint32_t(video_rom_segment) * 16;  // C0000h
constexpr uint32_t option_rom_bytes = 0x20000;
constexpr uint32_t system_rom_start = 0xE0000;
constexpr uint32_t system_rom_bytes = 0x20000;
constexpr uint16_t modelled_video_data_offset = 0xFF00;

// Light grey on black: what the screen is blanked with and the console
// writes in.
constexpr uint8_t plain_attribute = 0x07;

// Fields of the BIOS data area (offsets in bios_data_segment).
namespace bda {
constexpr uint16_t serial_ports = 0x00;          // 4 words: COM1..COM4
constexpr uint16_t printer_ports = 0x08;         // 3 words: LPT1..LPT3
constexpr uint16_t extended_data_segment = 0x0E; // word: 0, none below 640 KiB
constexpr uint16_t equipment = 0x10;             // word
constexpr uint16_t memory_kib = 0x13;            // word: conventional memory
constexpr uint16_t keyboard_flags = 0x17;        // shift and lock states, then 18h
constexpr uint16_t keyboard_head = 0x1A;         // word: next key to read
constexpr uint16_t keyboard_tail = 0x1C;         // word: where the next key goes
constexpr uint16_t keyboard_buffer = 0x1E;       // 16 words, to 3Dh
constexpr uint16_t diskette_status = 0x3E;       // to 48h: the diskette controller's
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
constexpr uint16_t timer_ticks = 0x6C;           // double word: ticks since midnight
constexpr uint16_t timer_overflow = 0x70;        // midnight passed
constexpr uint16_t break_flag = 0x71;
constexpr uint16_t reset_flag = 0x72;            // word
constexpr uint16_t hard_disk_status = 0x74;
constexpr uint16_t hard_disks = 0x75;
constexpr uint16_t printer_timeouts = 0x78;      // 3 bytes (and one spare)
constexpr uint16_t serial_timeouts = 0x7C;       // 4 bytes
constexpr uint16_t keyboard_buffer_start = 0x80; // word
constexpr uint16_t keyboard_buffer_end = 0x82;   // word
constexpr uint16_t rows_minus_one = 0x84;
constexpr uint16_t character_height = 0x85;      // word
constexpr uint16_t ega_misc = 0x87;
constexpr uint16_t ega_switches = 0x88;
constexpr uint16_t vga_flags = 0x89;
constexpr uint16_t display_combination = 0x8A;   // index into the ROM's table
constexpr uint16_t keyboard_status = 0x96;       // the enhanced keyboard's
constexpr uint16_t keyboard_leds = 0x97;
constexpr uint16_t video_save_pointer = 0xA8;    // double word
// The video firmware's fields that describe the screen: what a handler in
// guest code must not change behind the display's back.
constexpr uint16_t screen_fields_first = video_mode, screen_fields_last = palette;
constexpr uint16_t more_screen_fields_first = rows_minus_one, more_screen_fields_last = character_height + 1;
}  // namespace bda

}  // namespace pc::layout
