/*
 * Builds the controller information block in a local array and then copies it into the guest's
 * buffer. The caller's request stands in the same four bytes that the answer's signature
 * overwrites, so it is read before anything is written.
 */
#include "pc/firmware/video_vbe_information.hpp"

#include <array>

#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

// Low byte first, as x86 stores words: 0100h becomes 00h, 01h.
void put_word(std::array<uint8_t, vbe2_block_size>& block, size_t at, uint16_t value) {
    block[at] = uint8_t(value & 0xFF);
    block[at + 1] = uint8_t(value >> 8);
}

// A real-mode far pointer in memory has its offset first, then its segment.
void put_far_pointer(std::array<uint8_t, vbe2_block_size>& block, size_t at, uint16_t segment,
                     uint16_t offset) {
    put_word(block, at, offset);
    put_word(block, at + 2, segment);
}

}  // namespace

bool caller_asks_for_vbe2(Memory& memory, uint16_t segment, uint16_t offset) {
    static constexpr char wanted[] = "VBE2";
    for (uint16_t i = 0; i < 4; ++i)
        if (memory.read_byte(segment, uint16_t(offset + i)) != uint8_t(wanted[i])) return false;
    return true;
}

void write_controller_information(Memory& memory, uint16_t segment, uint16_t offset, const VbeDescription& answer,
                                  const ModelRomData& rom) {
    const bool vbe2_fields = caller_asks_for_vbe2(memory, segment, offset) && answer.version >= 0x0200;

    // Zeroed at the start, so fields not set below, and the rest of a short signature, reach the
    // guest as zeros.
    std::array<uint8_t, vbe2_block_size> block{};
    for (size_t i = 0; i < 4 && i < answer.signature.size(); ++i)
        block[i] = uint8_t(answer.signature[i]);
    put_word(block, 0x04, answer.version);
    put_far_pointer(block, 0x06, rom.segment, rom.oem_string);
    // Capabilities (dword at 0Ah) stay zero: a fixed 6-bit DAC, VGA compatible.
    put_far_pointer(block, 0x0E, rom.segment, rom.mode_list);
    put_word(block, 0x12, vbe_total_memory_units);
    if (vbe2_fields) {
        put_word(block, 0x14, 0x0100);  // OEM software revision 1.0
        put_far_pointer(block, 0x16, rom.segment, rom.vendor_name);
        put_far_pointer(block, 0x1A, rom.segment, rom.product_name);
        put_far_pointer(block, 0x1E, rom.segment, rom.product_revision);
    }

    // A caller that did not ask may have provided only 256 bytes, so nothing is written beyond
    // them.
    const uint16_t size = vbe2_fields ? vbe2_block_size : vbe_block_size;
    for (uint16_t i = 0; i < size; ++i) memory.write_byte(segment, uint16_t(offset + i), block[i]);
}

}  // namespace pc::firmware
