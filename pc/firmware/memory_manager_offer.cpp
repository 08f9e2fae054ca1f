#include "pc/firmware/memory_manager_offer.hpp"

#include <numeric>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

constexpr uint32_t header_address = uint32_t(layout::system_rom_segment) * 16;  // F000:0000, scanned first
constexpr uint16_t entry_offset = 0x0010;                                        // right behind the header

std::array<uint8_t, 21> offer_bytes() {
    std::array<uint8_t, 21> bytes = {
        '$', 'P', 'M', 'M',
        0x01,                 // structure revision
        0x10,                 // length in bytes
        0x00,                 // checksum, filled below
        uint8_t(entry_offset & 0xFF), uint8_t(entry_offset >> 8),
        uint8_t(layout::system_rom_segment & 0xFF), uint8_t(layout::system_rom_segment >> 8),
        0, 0, 0, 0, 0,        // reserved
        // Entry: every request fails with DX:AX = 0.
        0x31, 0xC0,           // xor ax, ax
        0x31, 0xD2,           // xor dx, dx
        0xCB,                 // retf
    };
    const uint8_t sum = std::accumulate(bytes.begin(), bytes.begin() + 16, uint8_t(0));
    bytes[6] = uint8_t(0x100 - sum);
    return bytes;
}

}  // namespace

MemoryManagerOffer offer_memory_manager(Memory& memory) {
    MemoryManagerOffer offer;
    for (size_t i = 0; i < offer.covered.size(); ++i) offer.covered[i] = memory.read(header_address + uint32_t(i));
    const auto bytes = offer_bytes();
    memory.load(header_address, bytes);
    return offer;
}

void withdraw_memory_manager(Memory& memory, const MemoryManagerOffer& offer) {
    memory.load(header_address, offer.covered);
}

}  // namespace pc::firmware
