#pragma once
// The VBE controller information block (function 4F00h), written into the
// caller's buffer in guest memory.
#include <cstdint>

#include "pc/description/machine_description.hpp"
#include "pc/firmware/video_model_rom.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

constexpr uint16_t vbe_block_size = 256;
constexpr uint16_t vbe2_block_size = 512;
constexpr uint16_t vbe_total_memory_units = 256;  // 16 MiB in 64 KiB units

// True when the caller put "VBE2" in the buffer's first four bytes, asking
// for the VBE 2.0 fields.
bool caller_asks_for_vbe2(Memory& memory, uint16_t segment, uint16_t offset);

// Writes the block at segment:offset: 256 bytes, or 512 with the VBE 2.0
// fields when the caller asked for them and `answer`'s version has them.
// Offsets wrap inside the segment.
void write_controller_information(Memory& memory, uint16_t segment, uint16_t offset, const VbeDescription& answer,
                                  const ModelRomData& rom);

}  // namespace pc::firmware
