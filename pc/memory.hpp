#pragma once
// The 1 MiB real-mode address space. Every access goes through these
// accessors: segment * 16 + offset, offsets wrapping inside their segment,
// linear addresses wrapping at 1 MiB as on a PC with the A20 gate off.
// ROM areas ignore guest writes; the machine lays them with load. Each
// machine has one Memory, and hands it to the parts that use it.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "pc/layout.hpp"

namespace pc {

constexpr uint32_t memory_size = 0x100000;

constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) * 16 + offset) & (memory_size - 1);
}

// ROM lies from C0000h up, marked in granules of 256 bytes, the least a
// ROM's extent comes in (option ROMs are sized in 512-byte blocks).
constexpr uint32_t rom_granule = 0x100;

// The bytes and their ROM marks: one per machine.
class Memory {
public:
    Memory();
    ~Memory();
    Memory(Memory&& other) noexcept;
    Memory& operator=(Memory&&) = delete;
    Memory(const Memory&) = delete;

    uint8_t read(uint32_t address) const {
        address &= memory_size - 1;
        return address - empty_start_ < empty_size_ ? 0xFF : bytes_[address];
    }
    void write(uint32_t address, uint8_t value) {
        address &= memory_size - 1;
        if (!is_rom(address)) bytes_[address] = value;
        if (address - text_screen_start < layout::text_screen_bytes) text_screen_written_ = true;
    }
    // Offsets wrap inside their segment; a word's second byte is at
    // offset + 1 of the same segment, little-endian.
    uint8_t read_byte(uint16_t segment, uint16_t offset) const { return read(linear_address(segment, offset)); }
    void write_byte(uint16_t segment, uint16_t offset, uint8_t value) { write(linear_address(segment, offset), value); }
    uint16_t read_word(uint16_t segment, uint16_t offset) const {
        return uint16_t(read_byte(segment, offset) | read_byte(segment, uint16_t(offset + 1)) << 8);
    }
    void write_word(uint16_t segment, uint16_t offset, uint16_t value) {
        write_byte(segment, offset, uint8_t(value & 0xFF));
        write_byte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
    }
    // Bytes from `address` on, exactly as write() and read() one by one
    // (wrapping at 1 MiB, the screen marked written); in one copy where
    // they all lie below the ROM area, where no byte is ROM or an empty
    // socket.
    void write_bytes(uint32_t address, std::span<const uint8_t> bytes);
    void read_bytes(uint32_t address, std::span<uint8_t> bytes) const;
    // Lays bytes from `address` on, wrapping at 1 MiB, whatever the area
    // (the machine's own laying and descriptions; ROM included).
    void load(uint32_t address, std::span<const uint8_t> bytes);
    // The same, storing only the bytes that differ from what is there: a
    // page that already holds them is left untouched (never copied or
    // made), so putting back a state mostly like a fresh machine's is cheap.
    void load_changes(uint32_t address, std::span<const uint8_t> bytes);
    // The same as load for images built into the program, each whole pages
    // of its data laid at a page boundary: their mapping of the program's
    // file moved here, so that only the pages a run touches are read in,
    // or copied where the kernel cannot move them.
    struct BuiltInImage {
        uint32_t address;
        std::span<const uint8_t> pages;
    };
    void load_built_in(std::span<const BuiltInImage> images);
    // Marks [address, address + size) as ROM: guest writes are ignored
    // there. Both are whole granules; only the ROM area can be ROM.
    void protect(uint32_t address, uint32_t size, bool read_only);
    // [start, end) is an empty ROM socket: it reads FFh, as a bus with
    // nothing on it does, and its bytes are not stored. Laying bytes there,
    // or letting guest code write there, fills it for real first.
    void leave_empty(uint32_t start, uint32_t end);
    // Whether the bytes from `address` on are `bytes` (within the MiB).
    bool holds(uint32_t address, std::span<const uint8_t> bytes) const;
    // The whole array, for copies of whole areas outside an empty socket,
    // whose bytes it does not hold. Writes must still honour is_rom().
    uint8_t* raw() { return bytes_; }
    const uint8_t* raw() const { return bytes_; }
    bool is_rom(uint32_t address) const {
        address &= memory_size - 1;
        return address >= layout::rom_area_start && rom_marks_[(address - layout::rom_area_start) / rom_granule];
    }

    // Whether the colour text screen's cells were written through write()
    // or load() since the last call. The display writes them directly and
    // tells the terminal itself; what any other writer put there (guest
    // code, a screen put back) it finds by comparing.
    bool take_text_screen_written() { return std::exchange(text_screen_written_, false); }

private:
    static constexpr uint32_t text_screen_start = uint32_t(layout::text_screen_segment) * 16;

    // Zero pages from the kernel: the pages a run never touches are never
    // made.
    uint8_t* bytes_;
    std::bitset<(memory_size - layout::rom_area_start) / rom_granule> rom_marks_;
    uint32_t empty_start_ = 0, empty_size_ = 0;  // the empty socket

    void fill_empty_socket_for(uint32_t address, size_t size);
    bool text_screen_written_ = true;
};

}  // namespace pc
