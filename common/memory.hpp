#pragma once
// Direct reads of real-mode memory, and the program's own variables that
// firmware or DOS read or fill: those live in the program's data segment of
// real-mode memory, so that what a service writes is what peek_byte reads.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The byte at segment * 16 + offset; both are taken as unsigned 16-bit
// words, and offset arithmetic stays inside the segment.
int16_t peek_byte(int32_t segment, int32_t offset);

// A block of bytes in the program's data segment.
struct DataBlock {
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint16_t size = 0;
};

// Reserves `size` bytes of the data segment, zero-filled; they stay reserved
// for the rest of the run.
DataBlock reserve_data(uint16_t size);

void store_data_byte(const DataBlock& block, uint16_t index, uint8_t value);
uint8_t load_data_byte(const DataBlock& block, uint16_t index);
// Fills `bytes` from `index` on, as load_data_byte would one by one.
void load_data_bytes(const DataBlock& block, uint16_t index, std::span<uint8_t> bytes);

// Stores `bytes` from index 0, then `fill` up to the end of the block.
void store_data_bytes(const DataBlock& block, const std::string& bytes, uint8_t fill);
// Stores `bytes` from index 0 and nothing after them (those past the end
// of the block are left out).
void store_data_bytes(const DataBlock& block, std::string_view bytes);
