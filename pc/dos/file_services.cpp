#include "pc/dos/file_services.hpp"

namespace pc::dos {

void start_file_services(const MachineDescription&) {}

DosResult set_disk_transfer_area(CpuRegisters&) { return DosResult::failure(error_code::invalid_function); }
DosResult find_first_file(CpuRegisters&) { return DosResult::failure(error_code::invalid_function); }
DosResult find_next_file(CpuRegisters&) { return DosResult::failure(error_code::invalid_function); }
DosResult file_attributes(CpuRegisters&) { return DosResult::failure(error_code::invalid_function); }

}  // namespace pc::dos
