#include "pc/screen/blank_text_memory.hpp"

#include "pc/layout.hpp"

// Cells of 20h, 07h (layout::plain_attribute), little-endian words.
static_assert(pc::layout::plain_attribute == 0x07 && pc::layout::text_screen_bytes == 0x8000);
asm(R"(
    .section .data.q7_blank_text_memory, "aw", @progbits
    .balign 4096
    .hidden q7_blank_text_memory_start, q7_blank_text_memory_end
q7_blank_text_memory_start:
    .fill 0x4000, 2, 0x0720
q7_blank_text_memory_end:
    .previous
)");

extern "C" const uint8_t q7_blank_text_memory_start[], q7_blank_text_memory_end[];

namespace pc {

std::span<const uint8_t> blank_text_memory() { return {q7_blank_text_memory_start, q7_blank_text_memory_end}; }

}  // namespace pc
