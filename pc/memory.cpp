#include "pc/memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(memory_size, 1))), rom_marks_(memory_size, false) {
    if (!bytes_) throw std::bad_alloc();
}

// Both go in runs that stop at the 1 MiB wrap: ROM images are laid at
// every start, so a byte-at-a-time loop would cost more than the rest of it.
void Memory::load(uint32_t address, std::span<const uint8_t> bytes) {
    address &= memory_size - 1;
    // Anything laid from below the screen's end over its start, or wrapping.
    if (!bytes.empty() && (address < text_screen_start + layout::text_screen_bytes) &&
        (address + bytes.size() > text_screen_start || address + bytes.size() > memory_size))
        text_screen_written_ = true;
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

}  // namespace pc
