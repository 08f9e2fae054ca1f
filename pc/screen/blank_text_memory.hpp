#pragma once
// A whole text memory of blank cells (a space in light grey on black), in
// the program's file on whole pages (writable data that nothing writes in
// place): laid at power-on by moving its pages, so that a run makes no
// page of text memory it leaves blank.
#include <cstdint>
#include <span>

namespace pc {

std::span<const uint8_t> blank_text_memory();

}  // namespace pc
