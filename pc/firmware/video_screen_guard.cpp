/*
 * Copies the text screen's cells and the BIOS data area fields that describe it, and later puts
 * both back. The field ranges lie end to end in one vector without markers, so saving and
 * restoring must walk the same list in the same order. The restore writes as many cell bytes as
 * were saved, whatever size the fields give by then.
 */
#include "pc/firmware/video_screen_guard.hpp"

#include <algorithm>
#include <span>

#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

struct FieldRange {
    uint16_t first, last;  // offsets in the BIOS data area, inclusive
};
constexpr FieldRange screen_fields[] = {{layout::bda::screen_fields_first, layout::bda::screen_fields_last},
                                        {layout::bda::more_screen_fields_first, layout::bda::more_screen_fields_last}};

// Two bytes a cell, so 80 by 25 gives 4000; a larger size is cut to the text screen's bytes.
uint32_t cell_bytes(Memory& memory) {
    const ScreenSize size = TextScreen(memory).size();
    const uint32_t bytes = uint32_t(size.columns) * size.rows * 2;
    return bytes < layout::text_screen_bytes ? bytes : layout::text_screen_bytes;
}

// Both ends count: 49h to 66h is 30 bytes.
uint32_t field_bytes(const FieldRange& range) { return uint32_t(range.last - range.first + 1); }

}  // namespace

ScreenState save_screen_state(Memory& memory) {
    ScreenState state;
    state.cells.resize(cell_bytes(memory));
    memory.read_bytes(linear_address(layout::text_screen_segment, 0), state.cells);
    for (const FieldRange& range : screen_fields) {
        const size_t at = state.bios_fields.size();
        state.bios_fields.resize(at + field_bytes(range));
        memory.read_bytes(linear_address(layout::bios_data_segment, range.first),
                          std::span(state.bios_fields).subspan(at, field_bytes(range)));
    }
    return state;
}

// So that the display finds the screen changed; cells that hold what they
// held before are not written again (text memory is never ROM).
void restore_screen_state(Memory& memory, const ScreenState& state) {
    memory.load_changes(linear_address(layout::text_screen_segment, 0), state.cells);
    size_t next = 0;
    for (const FieldRange& range : screen_fields) {
        // A state with too few field bytes restores what it has; `next` never passes the vector's
        // size, so the subtraction cannot wrap.
        const size_t count = std::min<size_t>(field_bytes(range), state.bios_fields.size() - next);
        memory.write_bytes(linear_address(layout::bios_data_segment, range.first),
                           std::span(state.bios_fields).subspan(next, count));
        next += count;
    }
}

}  // namespace pc::firmware
