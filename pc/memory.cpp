/*
 * Backs the machine's 1 MiB of memory with one anonymous mapping and moves blocks of bytes in and
 * out of it. Guest-style block writes respect the ROM marks, while the loading calls store
 * whatever the area. A single empty range reads FFh without being stored, so code that uses the
 * raw array has to rule out an overlap with it first, or fill it. Each path that can put bytes on
 * the colour text screen also sets the flag the display polls.
 */
#include "pc/memory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pc/base/program_file.hpp"

namespace pc {

Memory::Memory()
    : bytes_(static_cast<uint8_t*>(
          mmap(nullptr, memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))) {
    // mmap reports failure as MAP_FAILED, not null; throwing here means the destructor never sees
    // that value.
    if (bytes_ == MAP_FAILED) throw std::bad_alloc();
}

Memory::~Memory() {
    // Null after a move: the new object owns the mapping.
    if (bytes_) munmap(bytes_, memory_size);
}

Memory::Memory(Memory&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      rom_marks_(other.rom_marks_),
      empty_start_(other.empty_start_),
      empty_size_(other.empty_size_),
      text_screen_written_(other.text_screen_written_) {}

// Both go in runs that stop at the 1 MiB wrap: ROM images are laid at
// every start, so a byte-at-a-time loop would cost more than the rest of it.
void Memory::write_bytes(uint32_t address, std::span<const uint8_t> bytes) {
    address &= memory_size - 1;
    if (bytes.empty()) return;
    if (address + bytes.size() <= layout::rom_area_start) {
        std::memcpy(bytes_ + address, bytes.data(), bytes.size());
        if (address < text_screen_start + layout::text_screen_bytes && address + bytes.size() > text_screen_start)
            text_screen_written_ = true;
        return;
    }
    // From C0000h up each byte may be ROM, so write() decides one by one; it also masks the
    // address, so the byte after FFFFFh lands at 0.
    for (const uint8_t byte : bytes) write(address++, byte);
}

void Memory::read_bytes(uint32_t address, std::span<uint8_t> bytes) const {
    address &= memory_size - 1;
    if (bytes.empty()) return;
    if (address + bytes.size() <= layout::rom_area_start) {
        std::memcpy(bytes.data(), bytes_ + address, bytes.size());
        return;
    }
    // The range may touch the empty socket, where the raw bytes are not the FFh that read() gives.
    for (uint8_t& byte : bytes) byte = read(address++);
}

void Memory::load(uint32_t address, std::span<const uint8_t> bytes) {
    address &= memory_size - 1;
    // Has to precede the copy: filling the socket afterwards would overwrite the new bytes with
    // FFh.
    fill_empty_socket_for(address, bytes.size());
    // Anything laid from below the screen's end over its start, or wrapping.
    if (!bytes.empty() && (address < text_screen_start + layout::text_screen_bytes) &&
        (address + bytes.size() > text_screen_start || address + bytes.size() > memory_size))
        text_screen_written_ = true;
    // Sixteen bytes at FFFF8h go as 8 up to the top, then 8 from address 0.
    for (size_t done = 0; done < bytes.size(); address = 0) {
        const size_t run = std::min<size_t>(bytes.size() - done, memory_size - address);
        std::memcpy(bytes_ + address, bytes.data() + done, run);
        done += run;
    }
}

void Memory::load_changes(uint32_t address, std::span<const uint8_t> bytes) {
    address &= memory_size - 1;
    // Compared in runs that end at page boundaries, the unit a write makes.
    constexpr uint32_t page = 0x1000;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t run = std::min<size_t>({bytes.size() - done, memory_size - address, page - address % page});
        const auto part = bytes.subspan(done, run);
        const bool in_socket = address < empty_start_ + empty_size_ && address + run > empty_start_;
        // Raw bytes under the socket prove nothing about what reads there, so such a run is loaded
        // without comparing; that first load ends the socket, and later runs are compared.
        if (in_socket || std::memcmp(bytes_ + address, part.data(), run) != 0) load(address, part);
        else if (address < text_screen_start + layout::text_screen_bytes && address + run > text_screen_start)
            text_screen_written_ = true;
        done += run;
        address = (address + uint32_t(run)) & (memory_size - 1);
    }
}

void Memory::load_built_in(std::span<const BuiltInImage> images) {
    std::vector<PagesToMap> mappings;
    bool mappable = true;
    for (const BuiltInImage& image : images) {
        // Mapped only whole, inside the MiB and outside the empty socket.
        const uint32_t end = image.address + uint32_t(image.pages.size());
        mappable = mappable && end <= memory_size &&
                   (empty_size_ == 0 || end <= empty_start_ || image.address >= empty_start_ + empty_size_);
        mappings.push_back({bytes_ + image.address, image.pages});
    }
    // One unsuitable image sends all of them through load, which handles the socket and the wrap.
    if (!mappable || !map_from_program_file(mappings)) {
        for (const BuiltInImage& image : images) load(image.address, image.pages);
        return;
    }
    // Mapped pages bypass write() and load(), so the screen flag is set here.
    for (const BuiltInImage& image : images)
        if (image.address < text_screen_start + layout::text_screen_bytes &&
            image.address + image.pages.size() > text_screen_start)
            text_screen_written_ = true;
}

void Memory::protect(uint32_t address, uint32_t size, bool read_only) {
    address &= memory_size - 1;
    // Once writable, the area must be real storage: read() would go on answering FFh over bytes
    // written into a socket.
    if (!read_only) fill_empty_socket_for(address, size);
    const uint32_t end = std::min(memory_size, address + size);
    // The whole area at once, as the machine lays it at every start.
    if (address <= layout::rom_area_start && end == memory_size) {
        read_only ? rom_marks_.set() : rom_marks_.reset();
        return;
    }
    // Addresses below C0000h are skipped; C8000h gives mark 128.
    for (uint32_t at = std::max(address, layout::rom_area_start); at < end; at += rom_granule)
        rom_marks_[(at - layout::rom_area_start) / rom_granule] = read_only;
}

void Memory::leave_empty(uint32_t start, uint32_t end) {
    empty_start_ = start;
    // Size 0 means no socket, as read()'s unsigned comparison then never holds.
    empty_size_ = end > start ? end - start : 0;
}

// Anything that touches the socket ends it: its FFh bytes are stored.
void Memory::fill_empty_socket_for(uint32_t address, size_t size) {
    if (empty_size_ == 0) return;
    const bool wraps = address + size > memory_size;
    if (!wraps && (address + size <= empty_start_ || address >= empty_start_ + empty_size_)) return;
    // The whole socket is stored, not just the part touched, because its range is dropped next and
    // the rest must still read FFh.
    std::memset(bytes_ + empty_start_, 0xFF, empty_size_);
    empty_start_ = empty_size_ = 0;
}

bool Memory::holds(uint32_t address, std::span<const uint8_t> bytes) const {
    const uint32_t end = address + uint32_t(bytes.size());
    if (empty_size_ == 0 || end <= empty_start_ || address >= empty_start_ + empty_size_)
        return std::memcmp(bytes_ + address, bytes.data(), bytes.size()) == 0;
    // An overlap with the socket needs read(), which supplies its FFh.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (read(address + uint32_t(i)) != bytes[i]) return false;
    return true;
}

}  // namespace pc
