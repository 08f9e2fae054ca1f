#pragma once
// The memory a PC running DOS shows before a program starts: the vector
// table, the BIOS data area (all but its video fields, which the screen
// sets), the DOS area and the ROM images.
#include "pc/description/machine_description.hpp"

namespace pc::firmware {

void build_memory_map(const MachineDescription& description);

}  // namespace pc::firmware
