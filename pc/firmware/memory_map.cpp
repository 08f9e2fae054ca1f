#include "pc/firmware/memory_map.hpp"

#include "pc/firmware/bios_data_area.hpp"
#include "pc/firmware/firmware.hpp"
#include "pc/firmware/rom_images.hpp"
#include "pc/layout.hpp"
#include "pc/screen/blank_text_memory.hpp"

namespace pc::firmware {

void lay_memory_map(Memory& memory, const MachineDescription& description) {
    lay_vector_table(memory);
    build_bios_data_area(memory);
    // Video memory as a fresh PC's: blank cells over the text memory (the
    // screen laid at power-on and the video ROM's mode set then write only
    // what differs), mapped with the ROM images.
    const Memory::BuiltInImage blank_text{linear_address(layout::text_screen_segment, 0), blank_text_memory()};
    map_rom_images(memory, description, {&blank_text, 1});
}

}  // namespace pc::firmware
