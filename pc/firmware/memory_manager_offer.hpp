#pragma once
// During option ROM initialisation a system firmware offers its POST
// memory manager: a "$PMM" header in the F000h segment that option ROMs
// scan for. Ours answers every allocation with "no memory", which the
// video ROM takes in its stride; offering it spares the ROM a scan of the
// whole segment. The header is withdrawn again after initialisation.
#include <array>
#include <cstdint>

#include "pc/memory.hpp"

namespace pc::firmware {

struct MemoryManagerOffer {
    std::array<uint8_t, 21> covered{};  // the firmware bytes under the header and its entry
};

MemoryManagerOffer offer_memory_manager(Memory& memory);
void withdraw_memory_manager(Memory& memory, const MemoryManagerOffer& offer);

}  // namespace pc::firmware
