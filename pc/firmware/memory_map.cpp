#include "pc/firmware/memory_map.hpp"

#include "pc/firmware/bios_data_area.hpp"
#include "pc/firmware/dos_area.hpp"
#include "pc/firmware/rom_images.hpp"
#include "pc/firmware/vector_table.hpp"

namespace pc::firmware {

void build_memory_map(const MachineDescription& description) {
    build_vector_table();
    build_bios_data_area();
    build_dos_area();
    map_rom_images(description);
}

}  // namespace pc::firmware
