#pragma once
// Setting the display up at power-on and putting it away at the end.
#include "pc/description/machine_description.hpp"

namespace pc {

// Makes the machine's Display (see display.hpp).
void start_text_screen(const MachineDescription& description);

// Ends it: the cursor shown where it stands, the terminal given back, the
// snapshot file written.
void stop_text_screen();

bool text_screen_on_terminal();

// Writes the screen as JSON (size, cursor, lines, attributes) to `path`.
void write_screen_snapshot(const std::string& path);

}  // namespace pc
