#pragma once
// The BIOS data area at 0040:0000 as the firmware leaves it after start-up:
// ports, equipment, memory size, keyboard buffer, timer ticks. Its video
// fields (0049h-0066h, 0084h-008Ah, 00A8h) belong to the text screen and
// are not written here.
#include <cstdint>

#include "pc/memory.hpp"

namespace pc::firmware {

void build_bios_data_area(Memory& memory);

// Timer ticks since midnight (18.2 a second) for a time of day in
// milliseconds; a PC's count runs from 0 to 1800AFh.
uint32_t timer_ticks_at(uint32_t milliseconds_since_midnight);

}  // namespace pc::firmware
