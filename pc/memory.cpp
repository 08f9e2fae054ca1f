#include "pc/memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "pc/machine.hpp"

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(memory_size, 1))), rom_marks_(memory_size, false) {
    if (!bytes_) throw std::bad_alloc();
}

// Both go in runs that stop at the 1 MiB wrap: ROM images are laid at
// every start, so a byte-at-a-time loop would cost more than the rest of it.
void Memory::load(uint32_t address, std::span<const uint8_t> bytes) {
    address &= memory_size - 1;
    for (size_t done = 0; done < bytes.size(); address = 0) {
        const size_t run = std::min<size_t>(bytes.size() - done, memory_size - address);
        std::memcpy(bytes_.get() + address, bytes.data() + done, run);
        done += run;
    }
}

void Memory::protect(uint32_t address, uint32_t size, bool read_only) {
    address &= memory_size - 1;
    for (uint32_t done = 0; done < size; address = 0) {
        const uint32_t run = std::min(size - done, memory_size - address);
        std::fill(rom_marks_.begin() + address, rom_marks_.begin() + address + run, read_only);
        done += run;
    }
}

void Memory::clear() {
    std::memset(bytes_.get(), 0, memory_size);
    std::fill(rom_marks_.begin(), rom_marks_.end(), false);
}

namespace {

Memory& memory() { return current_machine().memory(); }

}  // namespace

uint8_t read_linear(uint32_t address) { return memory().read(address); }

void write_linear(uint32_t address, uint8_t value) { memory().write(address, value); }

uint8_t read_byte(uint16_t segment, uint16_t offset) { return memory().read(linear_address(segment, offset)); }

void write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    memory().write(linear_address(segment, offset), value);
}

uint16_t read_word(uint16_t segment, uint16_t offset) {
    return uint16_t(read_byte(segment, offset) | (read_byte(segment, uint16_t(offset + 1)) << 8));
}

void write_word(uint16_t segment, uint16_t offset, uint16_t value) {
    write_byte(segment, offset, uint8_t(value & 0xFF));
    write_byte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

void load_bytes(uint32_t address, std::span<const uint8_t> bytes) { memory().load(address, bytes); }

void protect_rom(uint32_t address, uint32_t size, bool read_only) { memory().protect(address, size, read_only); }

void clear_memory() { memory().clear(); }

uint8_t* raw_memory() { return memory().raw(); }

bool is_rom(uint32_t address) { return memory().is_rom(address); }

}  // namespace pc
