#include "pc/firmware/memory_map.hpp"

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

void build_memory_map(const MachineDescription&) {
    // Empty ROM sockets read FFh.
    for (uint32_t a = linear_address(layout::video_rom_segment, 0); a < memory_size; ++a)
        write_linear(a, 0xFF);
}

}  // namespace pc::firmware
