/*
 * Copies the text screen's cells and the BIOS fields that describe the screen, and writes them
 * back later. Saving and restoring walk the same field ranges in the same order, so the saved
 * fields need no addresses of their own.
 */
#include "pc/firmware/video_screen_guard.hpp"

#include <algorithm>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

struct FieldRange {
    uint16_t first, last;  // offsets in the BIOS data area, inclusive
};
// The order of these ranges is the layout of ScreenState::bios_fields.
constexpr FieldRange screen_fields[] = {{layout::bda::screen_fields_first, layout::bda::screen_fields_last},
                                        {layout::bda::more_screen_fields_first, layout::bda::more_screen_fields_last}};

// Two bytes a cell: 80 columns by 25 rows give 4000. The cap keeps a larger size from reaching
// past the text screen's memory.
uint32_t cell_bytes(Memory& memory) {
    const ScreenSize size = TextScreen(memory).size();
    const uint32_t bytes = uint32_t(size.columns) * size.rows * 2;
    return bytes < layout::text_screen_bytes ? bytes : layout::text_screen_bytes;
}

}  // namespace

ScreenState save_screen_state(Memory& memory) {
    ScreenState state;
    const uint32_t bytes = cell_bytes(memory);
    // Video memory is plain RAM with no watch on it: a straight copy will do,
    // and keeps a firmware call cheap.
    const uint8_t* cells = memory.raw() + linear_address(layout::text_screen_segment, 0);
    state.cells.assign(cells, cells + bytes);
    for (const FieldRange& range : screen_fields)
        for (uint16_t at = range.first; at <= range.last; ++at)
            state.bios_fields.push_back(memory.raw()[linear_address(layout::bios_data_segment, at)]);
    return state;
}

// The number of cells comes from the saved state, not from the present screen size, which may have
// changed in between.
void restore_screen_state(Memory& memory, const ScreenState& state) {
    for (size_t i = 0; i < state.cells.size(); ++i)
        memory.write_byte(layout::text_screen_segment, uint16_t(i), state.cells[i]);
    size_t next = 0;
    for (const FieldRange& range : screen_fields)
        for (uint16_t at = range.first; at <= range.last && next < state.bios_fields.size(); ++at)
            memory.write_byte(layout::bios_data_segment, at, state.bios_fields[next++]);
}

}  // namespace pc::firmware
