/*
 * Moves one vector as two words, offset at number * 4 and segment two bytes above: vector 10h has
 * its offset at 0040h and its segment at 0042h.
 */
#include "pc/firmware/vector_table.hpp"

namespace pc::firmware {

FarPointer read_vector(Memory& memory, uint8_t number) {
    const uint16_t at = vector_offset(number);
    return {memory.read_word(layout::vector_table_segment, uint16_t(at + 2)),
            memory.read_word(layout::vector_table_segment, at)};
}

void write_vector(Memory& memory, uint8_t number, FarPointer target) {
    const uint16_t at = vector_offset(number);
    memory.write_word(layout::vector_table_segment, at, target.offset);
    memory.write_word(layout::vector_table_segment, uint16_t(at + 2), target.segment);
}

}  // namespace pc::firmware
