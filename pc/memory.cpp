#include "pc/memory.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pc {

namespace {

std::array<uint8_t, memory_size> memory_bytes{};
bool memory_written = false;  // since the last clear_memory

// One bit per 2 KiB page would do for ROM, but byte granularity keeps the
// rule simple for images whose size is not a page multiple.
std::vector<bool> rom_marks(memory_size, false);

struct AccessWatch {
    uint32_t start;
    uint32_t size;
    void (*on_first_access)();
};
std::vector<AccessWatch> access_watches;

inline void notice_access(uint32_t address) {
    if (access_watches.empty()) return;
    for (size_t i = 0; i < access_watches.size(); ++i) {
        const AccessWatch watch = access_watches[i];
        if (address - watch.start < watch.size) {
            access_watches.erase(access_watches.begin() + long(i));
            watch.on_first_access();
            return;
        }
    }
}

}  // namespace

uint8_t read_linear(uint32_t address) {
    address &= memory_size - 1;
    notice_access(address);
    return memory_bytes[address];
}

void write_linear(uint32_t address, uint8_t value) {
    address &= memory_size - 1;
    notice_access(address);
    memory_written = true;
    if (!rom_marks[address]) memory_bytes[address] = value;
}

uint8_t read_byte(uint16_t segment, uint16_t offset) {
    return read_linear(linear_address(segment, offset));
}

void write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    write_linear(linear_address(segment, offset), value);
}

uint16_t read_word(uint16_t segment, uint16_t offset) {
    return uint16_t(read_byte(segment, offset) | (read_byte(segment, uint16_t(offset + 1)) << 8));
}

void write_word(uint16_t segment, uint16_t offset, uint16_t value) {
    write_byte(segment, offset, uint8_t(value & 0xFF));
    write_byte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

// Both go in runs that stop at the 1 MiB wrap: ROM images are laid at
// every start, so a byte-at-a-time loop would cost more than the rest of it.
void load_bytes(uint32_t address, std::span<const uint8_t> bytes) {
    memory_written = true;
    address &= memory_size - 1;
    for (size_t done = 0; done < bytes.size(); address = 0) {
        const size_t run = std::min<size_t>(bytes.size() - done, memory_size - address);
        std::memcpy(memory_bytes.data() + address, bytes.data() + done, run);
        done += run;
    }
}

void protect_rom(uint32_t address, uint32_t size, bool read_only) {
    address &= memory_size - 1;
    for (uint32_t done = 0; done < size; address = 0) {
        const uint32_t run = std::min(size - done, memory_size - address);
        std::fill(rom_marks.begin() + address, rom_marks.begin() + address + run, read_only);
        done += run;
    }
}

void watch_first_access(uint32_t address, uint32_t size, void (*on_first_access)()) {
    access_watches.push_back({address & (memory_size - 1), size, on_first_access});
}

void forget_access_watches() { access_watches.clear(); }

void clear_memory() {
    // Memory that was never written is zero already; filling it anyway
    // would touch every page of the MiB at each start.
    if (memory_written) memory_bytes.fill(0);
    memory_written = false;
    std::fill(rom_marks.begin(), rom_marks.end(), false);
    access_watches.clear();
}

uint8_t* raw_memory() {
    memory_written = true;  // the caller may write through it
    return memory_bytes.data();
}

bool is_rom(uint32_t address) { return rom_marks[address & (memory_size - 1)]; }

}  // namespace pc
