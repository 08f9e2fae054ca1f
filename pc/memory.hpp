#pragma once
// The 1 MiB real-mode address space. Every access goes through these
// accessors: segment * 16 + offset, offsets wrapping inside their segment,
// linear addresses wrapping at 1 MiB as on a PC with the A20 gate off.
// ROM areas ignore guest writes; the machine loads them with load_rom.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

constexpr uint32_t memory_size = 0x100000;

constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) * 16 + offset) & (memory_size - 1);
}

uint8_t read_byte(uint16_t segment, uint16_t offset);
void write_byte(uint16_t segment, uint16_t offset, uint8_t value);
// Little-endian words; the second byte is at offset + 1 of the same segment.
uint16_t read_word(uint16_t segment, uint16_t offset);
void write_word(uint16_t segment, uint16_t offset, uint16_t value);

uint8_t read_linear(uint32_t address);
void write_linear(uint32_t address, uint8_t value);

// Lays bytes from `address` on, wrapping at 1 MiB, whatever the area
// (machine set-up and descriptions; ROM included).
void load_bytes(uint32_t address, std::span<const uint8_t> bytes);
// Marks [address, address + size) as ROM: guest writes are ignored there.
void protect_rom(uint32_t address, uint32_t size, bool read_only);

// Calls `on_first_access` once, right before the first read or write of
// an address in [address, address + size) through the accessors above
// (load_bytes, the machine's own laying, does not count): lets a device
// that is costly to start (a ROM that must be initialised) start only
// when what it would have written is looked at or written over.
void watch_first_access(uint32_t address, uint32_t size, void (*on_first_access)());
void forget_access_watches();

// Fills all memory with zeros and clears every ROM mark and watch.
void clear_memory();

// The whole array, for an x86 emulator that runs guest code in it. Writes
// must still honour is_rom().
uint8_t* raw_memory();
bool is_rom(uint32_t address);

}  // namespace pc
