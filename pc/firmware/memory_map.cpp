/*
 * Runs the layers in turn; the ROM images come last, and mapping them leaves C0000h and up
 * read-only.
 */
#include "pc/firmware/memory_map.hpp"

#include "pc/firmware/bios_data_area.hpp"
#include "pc/firmware/firmware.hpp"
#include "pc/firmware/rom_images.hpp"

namespace pc::firmware {

void lay_memory_map(Memory& memory, const MachineDescription& description) {
    lay_vector_table(memory);
    build_bios_data_area(memory);
    map_rom_images(memory, description);
}

}  // namespace pc::firmware
