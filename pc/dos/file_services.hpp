#pragma once
// DOS file services over host directories: the disk transfer area, the
// file search and the attribute byte.
#include "pc/cpu_registers.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::dos {

// Called once by power_on, after memory is set up.
void start_file_services(const MachineDescription& description);

DosResult set_disk_transfer_area(CpuRegisters& registers);  // AH = 1Ah, DS:DX
DosResult find_first_file(CpuRegisters& registers);         // AH = 4Eh
DosResult find_next_file(CpuRegisters& registers);          // AH = 4Fh
DosResult file_attributes(CpuRegisters& registers);         // AH = 43h, AL = 0 get, 1 set

}  // namespace pc::dos
