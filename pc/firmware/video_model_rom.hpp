#pragma once
// The texts and the mode list that the modelled video firmware points at
// from its controller information block. They lie in the video ROM's
// segment, as a real adapter's do, above where a ROM image ends.
#include <cstdint>

#include "pc/memory.hpp"

namespace pc::firmware {

struct ModelRomData {
    uint16_t segment = 0;
    uint16_t oem_string = 0;
    uint16_t vendor_name = 0;
    uint16_t product_name = 0;
    uint16_t product_revision = 0;
    uint16_t mode_list = 0;  // words, closed by FFFFh
};

// Lays the texts and the mode list into memory (read-only from then on)
// and says where they are.
ModelRomData lay_model_rom_data(Memory& memory);

}  // namespace pc::firmware
