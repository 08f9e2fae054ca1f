#pragma once
// A video ROM's services write the screen on their own, in code the
// stand-in does not see: before one runs, the display is told what it is
// about to do to whole rows (scroll them up, or blank them), so that the
// terminal moves and keeps what only it shows just as when the console
// does the same. The cells themselves the display finds in video memory.
#include "pc/cpu_registers.hpp"
#include "pc/memory.hpp"

namespace pc {
class Display;
}

namespace pc::firmware {

// `registers`: a call of the ROM's interrupt 10h service, made from
// outside the ROM, as it enters.
void tell_display_of_video_call(Display& display, Memory& memory, const CpuRegisters& registers);

}  // namespace pc::firmware
