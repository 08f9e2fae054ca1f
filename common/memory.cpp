/*
 * Gives the program byte access to the machine's real-mode memory: single bytes at a
 * segment:offset, and bounds-checked reads and writes in blocks of its data segment. A block comes
 * from reserve_data before the load and store calls use it; a default DataBlock has size 0, so
 * stores to it do nothing and loads from it give zeros. Each access ends at the one Memory that
 * door() holds.
 */
#include "common/memory.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "common/door.hpp"
#include "pc/layout.hpp"

namespace {

pc::Memory& memory() { return door().memory; }

}  // namespace

int16_t peek_byte(int32_t segment, int32_t offset) {
    // The casts keep the low 16 bits, so a negative word reaches the upper half: -1 becomes FFFFh.
    return memory().read_byte(static_cast<uint16_t>(segment), static_cast<uint16_t>(offset));
}

DataBlock reserve_data(uint16_t size) {
    return {pc::layout::program_data_segment, door().host.reserve_program_data(size), size};
}

void store_data_byte(const DataBlock& block, uint16_t index, uint8_t value) {
    if (index < block.size) memory().write_byte(block.segment, uint16_t(block.offset + index), value);
}

uint8_t load_data_byte(const DataBlock& block, uint16_t index) {
    return index < block.size ? memory().read_byte(block.segment, uint16_t(block.offset + index)) : 0;
}

void load_data_bytes(const DataBlock& block, uint16_t index, std::span<uint8_t> bytes) {
    // With size 10, index 8 and four bytes wanted, two are inside the block and the other two
    // become zero.
    const size_t inside = index < block.size ? std::min<size_t>(bytes.size(), block.size - index) : 0;
    std::fill(bytes.begin() + inside, bytes.end(), 0);
    // In runs that stop where the block's offsets wrap inside the segment.
    const pc::Memory& bytes_of_machine = memory();
    uint16_t offset = uint16_t(block.offset + index);
    for (std::span<uint8_t> left = bytes.first(inside); !left.empty();) {
        // From offset FFF0h, 32 bytes go as a run of 16, then 16 more from offset 0.
        const size_t run = std::min<size_t>(left.size(), 0x10000u - offset);
        bytes_of_machine.read_bytes(pc::linear_address(block.segment, offset), left.first(run));
        left = left.subspan(run);
        offset = uint16_t(offset + run);
    }
}

namespace {

// Bytes of a block from `index` on, in runs that stop where its offsets
// wrap inside the segment.
void store_run(const DataBlock& block, uint16_t index, std::span<const uint8_t> bytes) {
    pc::Memory& bytes_of_machine = memory();
    uint16_t offset = uint16_t(block.offset + index);
    while (!bytes.empty()) {
        const size_t run = std::min<size_t>(bytes.size(), 0x10000u - offset);
        bytes_of_machine.write_bytes(pc::linear_address(block.segment, offset), bytes.first(run));
        bytes = bytes.subspan(run);
        offset = uint16_t(offset + run);
    }
}

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void store_data_bytes(const DataBlock& block, const std::string& bytes, uint8_t fill) {
    const size_t count = std::min<size_t>(bytes.size(), block.size);
    store_run(block, 0, as_bytes(std::string_view(bytes).substr(0, count)));
    std::array<uint8_t, 64> fills;
    fills.fill(fill);
    // A block of 100 with 10 bytes stored gets 64 fills at index 10, then 26 at 74.
    for (size_t at = count; at < block.size; at += fills.size())
        store_run(block, uint16_t(at), std::span<const uint8_t>(fills).first(std::min(fills.size(), block.size - at)));
}

void store_data_bytes(const DataBlock& block, std::string_view bytes) {
    store_run(block, 0, as_bytes(bytes.substr(0, std::min<size_t>(bytes.size(), block.size))));
}
