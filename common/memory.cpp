/*
 * Gives programs byte access to the running machine's memory; blocks are bounded by their size, so
 * an index past the end stores nothing and loads as 0.
 */
#include "common/memory.hpp"

#include "common/door.hpp"
#include "pc/layout.hpp"

namespace {

pc::Memory& memory() { return door().machine.memory(); }

}  // namespace

// Negative arguments work as 16-bit words: segment -4096 reads from F000h.
int16_t peek_byte(int32_t segment, int32_t offset) {
    return memory().read_byte(static_cast<uint16_t>(segment), static_cast<uint16_t>(offset));
}

DataBlock reserve_data(uint16_t size) {
    return {pc::layout::program_data_segment, door().machine.reserve_program_data(size), size};
}

void store_data_byte(const DataBlock& block, uint16_t index, uint8_t value) {
    if (index < block.size) memory().write_byte(block.segment, uint16_t(block.offset + index), value);
}

uint8_t load_data_byte(const DataBlock& block, uint16_t index) {
    return index < block.size ? memory().read_byte(block.segment, uint16_t(block.offset + index)) : 0;
}

// Bytes beyond the block's size are dropped.
void store_data_bytes(const DataBlock& block, const std::string& bytes, uint8_t fill) {
    for (uint16_t i = 0; i < block.size; ++i)
        store_data_byte(block, i, i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : fill);
}
