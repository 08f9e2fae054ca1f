#include "pc/firmware/built_in_rom_images.hpp"

#include "pc/layout.hpp"

// The images as the build found them (Q7_DEFAULT_VIDEO_ROM and
// Q7_SYSTEM_ROM), in the program's file: the program's file cannot be
// written while it runs, so a run sees the images it was built with. They
// lie in its writable data, which the loader maps private and writable,
// so that their pages can be moved into a machine's memory as they are;
// nothing writes them in place.
//
// They lie as in a fresh PC's upper memory, from B8000h on: the blank text
// memory, the video ROM from C0000h, its socket's empty room reading FFh up
// to E0000h, and the system firmware up to the top of the MiB; so a
// machine maps all of it with one move. (A video ROM larger than its room
// cannot be built in: the assembler refuses to move back.) A system
// firmware image larger than its area is mapped from its end, and then
// moved on its own.
static_assert(pc::layout::text_screen_bytes == 0x8000 && pc::layout::plain_attribute == 0x07);
static_assert(pc::layout::system_rom_start - pc::layout::rom_area_start == 0x20000);
asm(R"(
    .section .data.q7_upper_memory, "aw", @progbits
    .balign 4096
    .globl q7_blank_text_memory_start, q7_blank_text_memory_end
    .hidden q7_blank_text_memory_start, q7_blank_text_memory_end
    .hidden q7_built_in_video_rom_start, q7_built_in_video_rom_end
    .hidden q7_built_in_option_room_end
    .hidden q7_built_in_system_rom_start, q7_built_in_system_rom_end
q7_blank_text_memory_start:
    .fill 0x4000, 2, 0x0720
q7_blank_text_memory_end:
q7_built_in_video_rom_start:
    .incbin ")" Q7_DEFAULT_VIDEO_ROM R"("
    .balign 4096, 0xFF
q7_built_in_video_rom_end:
    .org q7_built_in_video_rom_start + 0x20000, 0xFF
q7_built_in_option_room_end:
q7_built_in_system_rom_start:
    .incbin ")" Q7_SYSTEM_ROM R"("
    .balign 4096, 0xFF
q7_built_in_system_rom_end:
    .previous
)");

extern "C" const uint8_t q7_built_in_video_rom_start[], q7_built_in_video_rom_end[];
extern "C" const uint8_t q7_built_in_option_room_end[];
extern "C" const uint8_t q7_built_in_system_rom_start[], q7_built_in_system_rom_end[];

namespace pc::firmware {

std::span<const uint8_t> built_in_video_rom() { return {q7_built_in_video_rom_start, q7_built_in_video_rom_end}; }
std::span<const uint8_t> built_in_option_room() { return {q7_built_in_video_rom_end, q7_built_in_option_room_end}; }
std::span<const uint8_t> built_in_system_rom() { return {q7_built_in_system_rom_start, q7_built_in_system_rom_end}; }

}  // namespace pc::firmware
