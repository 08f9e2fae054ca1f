#pragma once
// Setting the text screen up at power-on and putting it away at the end.
#include "pc/description/machine_description.hpp"

namespace pc {

// Chooses the screen: the description's virtual one, else the host's
// terminal when there is one, else a blank virtual 80 x 25 screen. Lays
// its cells into video memory and its mode, size and cursor into the BIOS
// data area.
void start_text_screen(const MachineDescription& description);

// Shows the hardware cursor where it stands, gives the terminal back, and
// writes the snapshot file the description asks for.
void stop_text_screen(const MachineDescription& description);

bool text_screen_on_terminal();

}  // namespace pc
