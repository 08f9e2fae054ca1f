/*
 * Prints 64 bytes as hexadecimal pairs, fetching each with peek_byte, and then ends the program.
 */
#include "hexpeek/memory_dump.hpp"

#include "common/console.hpp"
#include "common/memory.hpp"

std::string hex_pair(int16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    const unsigned byte = unsigned(value) & 0xFF;
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

void dump_memory(int16_t segment, int16_t offset) {
    constexpr int dump_size = 64;
    print_text("", PrintEnd::NewLine);
    // Taken as unsigned so the modulo wraps correctly: offset -1 starts at 65535, and the next
    // byte comes from 0.
    const int32_t first_offset = uint16_t(offset);
    int16_t bytes_on_line = 0;
    for (int k = 0; k < dump_size; ++k) {
        // Read right before printing: what the byte is at this moment.
        const int16_t byte = peek_byte(segment, (first_offset + k) % 65536);
        print_text(hex_pair(byte), PrintEnd::Stay);
        print_text(" ", PrintEnd::Stay);
        ++bytes_on_line;
        // The dash splits a line into two groups of eight.
        if (bytes_on_line == 8) print_text("- ", PrintEnd::Stay);
        if (bytes_on_line == 16) {
            print_text("", PrintEnd::NewLine);
            bytes_on_line = 0;
        }
    }
    // The 64th byte has already ended its line, so this leaves an empty one.
    print_text("", PrintEnd::NewLine);
    end_program();
}
