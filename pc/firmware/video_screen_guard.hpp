#pragma once
// What a video ROM must not disturb behind the console's back: the screen's
// cells in video memory and the BIOS data area's fields that describe the
// screen (mode, size, page, cursor).
#include <cstdint>
#include <vector>

#include "pc/memory.hpp"

namespace pc::firmware {

struct ScreenState {
    std::vector<uint8_t> cells;        // page 0 of the text screen: character, attribute
    std::vector<uint8_t> bios_fields;  // 40:49..40:66, then 40:84..40:86
};

ScreenState save_screen_state(Memory& memory);

// Puts cells and fields back as they were.
void restore_screen_state(Memory& memory, const ScreenState& state);

}  // namespace pc::firmware
