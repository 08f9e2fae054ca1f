/*
 * Reads and changes the text screen directly in the PC's memory, keeping no copy of its own. Most
 * operations first ask for the size in the BIOS data area, so a mode written there by anyone
 * governs the next call. One-based rows and columns then become byte offsets into the cells. The
 * writing operations ignore or clip what lies outside that size, while the cell readers leave the
 * range to their caller. Nothing here reports a change to the terminal.
 */
#include "pc/screen/text_screen.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "pc/layout.hpp"
#include "pc/screen/blank_text_memory.hpp"
#include "pc/memory.hpp"

namespace pc {

namespace {

namespace bda = layout::bda;
using layout::plain_attribute;

constexpr uint8_t cursor_hidden_bit = 0x20;  // in the start line, as the CRTC reads it

// Both positions count from 1 and each cell takes two bytes: at 80 columns, row 2, column 3 gives
// (80 + 2) * 2 = 164.
uint16_t cell_offset(uint8_t row, uint8_t column, uint8_t columns) {
    return uint16_t(((row - 1) * columns + (column - 1)) * 2);
}

}  // namespace


// Video memory is plain RAM, never ROM: rows are moved and blanked in
// place, a whole row at a time.
uint8_t* TextScreen::cells_of_row(uint8_t row, uint8_t columns) {
    return memory_->raw() + linear_address(layout::text_screen_segment, cell_offset(row, 1, columns));
}

// The pointer leads into live video memory, so later writes show through it. The row must be
// within 1..size().rows; it is not checked here.
const uint8_t* TextScreen::row_cells(uint8_t row) const {
    return memory_->raw() + linear_address(layout::text_screen_segment, cell_offset(row, 1, size().columns));
}

void TextScreen::blank_row(uint8_t row, uint8_t columns, uint8_t attribute) {
    uint8_t* cells = cells_of_row(row, columns);
    // Four blank cells as one little-endian word (character, then
    // attribute, each cell), compared and stored at once; a row has 40 or
    // 80 cells.
    static_assert(std::endian::native == std::endian::little);
    // The multiplication repeats the 16-bit cell in all four lanes: attribute 07h makes 0720h,
    // then 0720072007200720h.
    const uint64_t four_blanks = uint64_t(' ' | attribute << 8) * 0x0001'0001'0001'0001;
    const size_t words = size_t(columns) / 4;
    // A row blank already is left unwritten: its page may not be made yet.
    size_t word = 0;
    for (uint64_t cells_now; word < words; ++word) {
        std::memcpy(&cells_now, cells + word * 8, 8);
        if (cells_now != four_blanks) break;
    }
    // Starts at the first word that differed; from there on words are stored without comparing.
    for (; word < words; ++word) std::memcpy(cells + word * 8, &four_blanks, 8);
}

void TextScreen::record_mode_in_bios_data(uint8_t columns, uint8_t rows) {
    const uint16_t data = layout::bios_data_segment;
    memory_->write_byte(data, bda::video_mode, columns == 40 ? 0x01 : 0x03);
    memory_->write_word(data, bda::columns, columns);
    uint16_t page = uint16_t(columns * rows * 2);
    // Other heights round up to a multiple of 256 bytes: 80 by 50 takes 8000, which becomes 8192
    // (2000h).
    if (rows == 25) page = columns == 40 ? 0x0800 : 0x1000;
    else page = uint16_t((page + 0xFF) & ~0xFF);
    memory_->write_word(data, bda::page_size, page);
    memory_->write_word(data, bda::page_start, 0);
    // A column byte and a row byte for each of eight pages, all at the top left.
    for (uint16_t p = 0; p < 16; ++p) memory_->write_byte(data, uint16_t(bda::cursor_positions + p), 0);
    // Stored low byte first: 07h is the end line, 06h the start line in the byte after it.
    memory_->write_word(data, bda::cursor_end_line, 0x0607);
    memory_->write_byte(data, bda::active_page, 0);
    memory_->write_word(data, bda::crtc_port, 0x03D4);
    memory_->write_byte(data, bda::mode_control, columns == 40 ? 0x28 : 0x29);
    memory_->write_byte(data, bda::rows_minus_one, uint8_t(rows - 1));
    memory_->write_word(data, bda::character_height, 16);
    memory_->write_byte(data, bda::ega_misc, 0x60);
    memory_->write_byte(data, bda::ega_switches, 0x09);
    memory_->write_byte(data, bda::vga_flags, 0x11);
}

// The mode goes first because placing the cursor clamps to the size read back from it. The blanks
// go before the text, which would otherwise be wiped; the text sets characters only and keeps the
// blanks' attributes.
void TextScreen::lay(const ScreenDescription& screen) {
    const uint8_t columns = uint8_t(screen.columns);
    const uint8_t rows = uint8_t(screen.rows);
    record_mode_in_bios_data(columns, rows);
    // Blank cells in light grey over the whole text memory (a screen laid
    // at power-on is all new to whoever shows it); a fresh machine's are
    // blank already, and are not written again.
    memory_->load_changes(linear_address(layout::text_screen_segment, 0), blank_text_memory());
    for (size_t row = 0; row < screen.lines.size() && row < rows; ++row)
        for (size_t column = 0; column < screen.lines[row].size() && column < columns; ++column)
            cells_of_row(uint8_t(row + 1), columns)[column * 2] = uint8_t(screen.lines[row][column]);
    set_hardware_cursor(uint8_t(screen.cursor_row), uint8_t(screen.cursor_column));
}

void TextScreen::put_cell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
    const ScreenSize size = this->size();
    if (row < 1 || row > size.rows || column < 1 || column > size.columns) return;
    uint8_t* cell = cells_of_row(row, size.columns) + (column - 1) * 2;
    cell[0] = character;
    cell[1] = attribute;
}

void TextScreen::put_cells(uint8_t row, uint8_t column, std::string_view characters, uint8_t attribute) {
    const ScreenSize size = this->size();
    if (row < 1 || row > size.rows || column < 1 || column > size.columns) return;
    // From column 78 of 80, at most 3 cells fit.
    const size_t count = std::min<size_t>(characters.size(), size_t(size.columns - column + 1));
    uint8_t* cell = cells_of_row(row, size.columns) + (column - 1) * 2;
    // Each cell made as the little-endian word that holds it, and stored at once.
    static_assert(std::endian::native == std::endian::little);
    for (size_t i = 0; i < count; ++i) {
        // Without the inner cast, a character of 80h or above could be sign-extended and overwrite
        // the attribute bits.
        const uint16_t word = uint16_t(uint8_t(characters[i]) | attribute << 8);
        std::memcpy(cell + i * 2, &word, 2);
    }
}

uint8_t TextScreen::cell_character(uint8_t row, uint8_t column) const {
    return memory_->read_byte(layout::text_screen_segment, cell_offset(row, column, size().columns));
}

uint8_t TextScreen::cell_attribute(uint8_t row, uint8_t column) const {
    return memory_->read_byte(layout::text_screen_segment, uint16_t(cell_offset(row, column, size().columns) + 1));
}

void TextScreen::move_rows_up(uint8_t top, uint8_t bottom, uint8_t attribute) {
    const ScreenSize size = this->size();
    bottom = std::min(bottom, size.rows);
    if (top < 1 || top > bottom) return;
    // Source and destination overlap, hence memmove. With top 5 and bottom 10, five rows move;
    // with top equal to bottom, none do and the row is only blanked.
    std::memmove(cells_of_row(top, size.columns), cells_of_row(uint8_t(top + 1), size.columns),
                 size_t(bottom - top) * size.columns * 2);
    blank_row(bottom, size.columns, attribute);
}

void TextScreen::blank_rows(uint8_t top, uint8_t bottom, uint8_t attribute) {
    const ScreenSize size = this->size();
    bottom = std::min(bottom, size.rows);
    // With bottom at 255 the counter wraps to 0 after the last row, and row >= 1 then ends the
    // loop. A top of 0 blanks nothing for the same reason.
    for (uint8_t row = top; row >= 1 && row <= bottom; ++row) blank_row(row, size.columns, attribute);
}

// Positions are clamped, not refused, and stored from 0: row 30 on a 25-row screen is stored as
// 24.
void TextScreen::set_hardware_cursor(uint8_t row, uint8_t column) {
    const ScreenSize size = this->size();
    set_bda_byte(bda::cursor_positions, uint8_t(std::clamp<uint8_t>(column, 1, size.columns) - 1));
    set_bda_byte(bda::cursor_positions + 1, uint8_t(std::clamp<uint8_t>(row, 1, size.rows) - 1));
}

void TextScreen::hardware_cursor(uint8_t& row, uint8_t& column) const {
    const ScreenSize size = this->size();
    // Added and compared as int, so a stored 255 becomes 256 and is capped at the last column
    // instead of wrapping to 0.
    column = uint8_t(std::min<int>(bda_byte(bda::cursor_positions) + 1, size.columns));
    row = uint8_t(std::min<int>(bda_byte(bda::cursor_positions + 1) + 1, size.rows));
}

// Changes the one bit and keeps the rest of the shape: a start line of 06h becomes 26h when hidden
// and 06h again when shown.
void TextScreen::show_hardware_cursor(bool visible) {
    const uint8_t start = bda_byte(bda::cursor_start_line);
    set_bda_byte(bda::cursor_start_line, visible ? uint8_t(start & ~cursor_hidden_bit) : uint8_t(start | cursor_hidden_bit));
}

bool TextScreen::hardware_cursor_visible() const { return !(bda_byte(bda::cursor_start_line) & cursor_hidden_bit); }

}  // namespace pc
