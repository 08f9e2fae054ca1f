#include "pc/firmware/built_in_rom_images.hpp"

// The images as the build found them (Q7_DEFAULT_VIDEO_ROM and
// Q7_SYSTEM_ROM), in the program's file: the program's file cannot be
// written while it runs, so a run sees the images it was built with. They
// lie in its writable data, which the loader maps private and writable,
// so that their pages can be moved into a machine's memory as they are;
// nothing writes them in place.
asm(R"(
    .section .data.q7_rom_images, "aw", @progbits
    .balign 4096
    .hidden q7_built_in_video_rom_start, q7_built_in_video_rom_end
    .hidden q7_built_in_system_rom_start, q7_built_in_system_rom_end
q7_built_in_video_rom_start:
    .incbin ")" Q7_DEFAULT_VIDEO_ROM R"("
    .balign 4096, 0xFF
q7_built_in_video_rom_end:
q7_built_in_system_rom_start:
    .incbin ")" Q7_SYSTEM_ROM R"("
    .balign 4096, 0xFF
q7_built_in_system_rom_end:
    .previous
)");

extern "C" const uint8_t q7_built_in_video_rom_start[], q7_built_in_video_rom_end[];
extern "C" const uint8_t q7_built_in_system_rom_start[], q7_built_in_system_rom_end[];

namespace pc::firmware {

std::span<const uint8_t> built_in_video_rom() { return {q7_built_in_video_rom_start, q7_built_in_video_rom_end}; }
std::span<const uint8_t> built_in_system_rom() { return {q7_built_in_system_rom_start, q7_built_in_system_rom_end}; }

}  // namespace pc::firmware
