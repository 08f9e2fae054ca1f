#include "pc/screen/blank_text_memory.hpp"

// The cells lie in the program's file just below the built-in video ROM
// (pc/firmware/built_in_rom_images.cpp), as text memory lies below it in
// the machine's memory, so that one move maps both.
extern "C" const uint8_t q7_blank_text_memory_start[], q7_blank_text_memory_end[];

namespace pc {

std::span<const uint8_t> blank_text_memory() { return {q7_blank_text_memory_start, q7_blank_text_memory_end}; }

}  // namespace pc
