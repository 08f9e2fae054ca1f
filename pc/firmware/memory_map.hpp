#pragma once
// The memory a PC shows once its firmware has started, before DOS: the
// vector table, the BIOS data area (all but its video fields, which the
// screen sets) and the ROM images.
#include "pc/description/machine_description.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

void lay_memory_map(Memory& memory, const MachineDescription& description);

}  // namespace pc::firmware
