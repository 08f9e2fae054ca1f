#include "common/console.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/console_layer.hpp"
#include "common/door.hpp"
#include "common/gateway.hpp"
#include "common/memory.hpp"
#include "pc/hex.hpp"
#include "pc/layout.hpp"
#include "pc/screen/display.hpp"

namespace {

// The running program's, kept for it by whoever runs it.
ConsoleLayer& layer() { return door().console; }
// The PC's display, which writes the screen and shows it.
pc::Display& screen() { return door().display; }

using pc::layout::plain_attribute;
namespace bda = pc::layout::bda;
// Print zones begin at columns 1, 15, 29 and so on.
constexpr int zone_width = 14;
constexpr size_t longest_fitting_item = 255;

constexpr int16_t dos_services = 0x21;
// call_interrupt_ex replaces -1 in DS or ES with the program's data segment.
constexpr int16_t segment_of_data = -1;

// The gateway takes the interrupt number by reference and may overwrite it, so it gets a local
// copy of the constant. 21h is in range, so the reply is filled in.
RegisterSetEx dos_call(RegisterSetEx request) {
    RegisterSetEx reply;
    int16_t number = dos_services;
    call_interrupt_ex(number, request, reply);
    return reply;
}

uint16_t unsigned_word(int16_t value) { return static_cast<uint16_t>(value); }

// The handle is the console when DOS reports a character device that is
// the console input or output device.
bool handle_redirected(int16_t handle) {
    // Function 4400h returns the device word in DX. With 80D3h, bit 7 and both low bits are set,
    // so the handle counts as the console; a disk file has bit 7 clear and counts as redirected.
    RegisterSetEx request;
    request.ax = 0x4400;
    request.bx = handle;
    const RegisterSetEx reply = dos_call(request);
    if (reply.flags & carry_flag) return true;
    const uint16_t info = unsigned_word(reply.dx);
    const bool character_device = info & 0x0080;
    const bool console_device = info & 0x0003;
    return !(character_device && console_device);
}

// Through DOS, in pieces the stream buffer holds. What the stream holds
// must be sent first (a DOS call sends it, and would overwrite the buffer).
void write_through_dos(std::string_view bytes) {
    const DataBlock& buffer = layer().stream_buffer;
    while (!bytes.empty()) {
        const uint16_t count = uint16_t(bytes.size() < buffer.size ? bytes.size() : buffer.size);
        store_data_bytes(buffer, bytes.substr(0, count));
        RegisterSetEx request;
        request.ax = 0x4000;
        request.bx = 1;
        request.cx = int16_t(count);
        request.ds = segment_of_data;
        request.dx = int16_t(buffer.offset);
        dos_call(request);  // a failed or short write is ignored
        bytes.remove_prefix(count);
    }
}

// After what the stream holds, so that the order stays as printed.
void write_to_stream(std::string_view bytes) {
    send_held_stream();
    write_through_dos(bytes);
}

// What one operation works on, reached through the door once: the
// layer's state and the display.
struct Reach {
    ConsoleLayer& console;
    pc::Display& display;
};

Reach reach() {
    ProgramDoor& open = door();
    return {open.console, open.display};
}

void scroll_text_area(const Reach& at) {
    at.display.scroll_up(at.console.state.area_top, at.console.state.area_bottom, plain_attribute);
}

constexpr int16_t bios_data = pc::layout::bios_data_segment;

// The display's cursor goes where the console's stands (a full line's
// column past the last shows at the last), and the display shows the
// screen as the operation left it.
void show_screen(const Reach& at) {
    at.display.place_cursor(at.console.state.cursor_row, at.console.state.cursor_column);
    at.display.show();
}
void show_screen() { show_screen(reach()); }

// The BIOS keeps the column byte first and the row byte after it, both counted from 0, while the
// console counts from 1.
void read_display_cursor() {
    layer().state.cursor_row = uint8_t(peek_byte(bios_data, bda::cursor_positions + 1) + 1);
    layer().state.cursor_column = uint8_t(peek_byte(bios_data, bda::cursor_positions) + 1);
}

void use_screen(const Reach& at) {
    if (at.console.screen_used) return;
    at.console.screen_used = true;
    at.display.show_cursor(false);
    if (at.console.state.scroll_pending) {
        at.console.state.scroll_pending = false;
        scroll_text_area(at);
    }
}
void use_screen() { use_screen(reach()); }

void new_line(const Reach& at) {
    ConsoleLayer& console = at.console;
    ConsoleState& state = console.state;
    if (state.output_redirected) {
        console.stream_pending.append("\r\n", 2);
        state.stream_column = 1;
        return;
    }
    use_screen(at);
    state.cursor_column = 1;
    if (state.cursor_row < state.area_bottom) {
        ++state.cursor_row;
    } else if (state.cursor_row == state.area_bottom) {
        scroll_text_area(at);
    } else {
        scroll_text_area(at);
        state.cursor_row = state.area_bottom;
    }
}

// Characters at the cursor, as many at a time as the row holds: the same
// as writing them one by one, each going to a new line when the last
// column is passed.
void write_text(const Reach& at, std::string_view text) {
    if (text.empty()) return;
    ConsoleLayer& console = at.console;
    ConsoleState& state = console.state;
    if (state.output_redirected) {
        console.stream_pending.append(text);
        state.stream_column += int(text.size());
        return;
    }
    use_screen(at);
    while (!text.empty()) {
        if (state.cursor_column == state.width + 1) new_line(at);
        const size_t room = state.cursor_column <= state.width ? size_t(state.width + 1 - state.cursor_column) : 1;
        const std::string_view run = text.substr(0, room);
        at.display.put_characters(state.cursor_row, state.cursor_column, run, plain_attribute);
        state.cursor_column = uint8_t(state.cursor_column + run.size());
        text.remove_prefix(run.size());
    }
}

int current_column_index(const ConsoleState& state) {
    return state.output_redirected ? state.stream_column - 1 : state.cursor_column - 1;
}

// An item that does not fit on the rest of the line starts a new one,
// unless the line is still empty.
void place_item(const Reach& at, size_t length) {
    const ConsoleState& state = at.console.state;
    const int c = current_column_index(state);
    const bool fits = length <= longest_fitting_item && c <= state.width && int(length) <= state.width - c;
    if (!fits && c > 0) new_line(at);
}

void move_to_next_zone(const Reach& at) {
    const int c = current_column_index(at.console.state);
    const int n = zone_width - c % zone_width;
    if (at.console.state.width - c >= n + zone_width) {
        static constexpr std::string_view blanks = "              ";
        static_assert(blanks.size() == zone_width);
        write_text(at, blanks.substr(0, size_t(n)));
    } else if (c > 0) {
        new_line(at);
    }
}

// A redirected stream is sent a line at a time: complete lines go out as
// the operation that ends them ends, the start of a line waits for the
// rest of it, or for the next call through the gateway. What the stream
// held before the operation (from `added_from` on it added) is the start
// of a line, with no line end in it.
void finish_operation(const Reach& at, size_t added_from) {
    ConsoleLayer& console = at.console;
    if (console.state.output_redirected) {
        std::string& pending = console.stream_pending;
        const size_t from = std::min(added_from, pending.size());
        const void* found = ::memrchr(pending.data() + from, '\n', pending.size() - from);
        if (found == nullptr) return;
        const size_t line_end = size_t(static_cast<const char*>(found) - pending.data()) + 1;
        // The stream holds nothing while its lines go out (the gateway would
        // send it again): they go from the layer's second buffer, and the
        // start of the next line comes back ahead of anything added meanwhile.
        // Both buffers keep their room for the next lines.
        std::string& sending = console.stream_sending;
        sending.clear();  // nothing left from a write that never came back
        sending.swap(pending);
        write_through_dos(std::string_view(sending).substr(0, line_end));
        if (line_end < sending.size()) pending.insert(0, sending, line_end);
        sending.clear();
    } else if (console.screen_used) {
        show_screen(at);
    }
}

// Where the cursor goes after an item.
void end_item(const Reach& at, PrintEnd end) {
    switch (end) {
        case PrintEnd::NewLine: new_line(at); break;
        case PrintEnd::Stay: break;
        case PrintEnd::NextZone: move_to_next_zone(at); break;
    }
}

// An item that ends in the next zone of its row, on the screen: written
// with the blanks up to that zone as one run of cells, as written one after
// the other they would be. False where it is not so simple (the stream, a
// line passed, a zone beyond the row).
bool write_item_to_next_zone(const Reach& at, std::string_view text) {
    const ConsoleState& state = at.console.state;
    if (state.output_redirected || !at.console.screen_used || text.empty()) return false;
    const int c = state.cursor_column - 1 + int(text.size());
    if (state.cursor_column > state.width || c > state.width) return false;
    const int n = zone_width - c % zone_width;
    if (state.width - c < n + zone_width) return false;
    char cells[longest_fitting_item + zone_width];
    if (text.size() > longest_fitting_item) return false;
    text.copy(cells, text.size());
    std::memset(cells + text.size(), ' ', size_t(n));
    write_text(at, std::string_view(cells, text.size() + size_t(n)));
    return true;
}

// The same rules as on the screen, for the redirected stream: its column
// is a count of what the line holds, so the item is held as it is.
void print_item_to_stream(const Reach& at, std::string_view text, PrintEnd end) {
    ConsoleLayer& console = at.console;
    const size_t added_from = console.stream_pending.size();
    place_item(at, text.size());
    console.stream_pending.append(text);
    console.state.stream_column += int(text.size());
    end_item(at, end);
    finish_operation(at, added_from);
}

void print_item(std::string_view text, PrintEnd end) {
    const Reach at = reach();
    if (at.console.state.output_redirected) {
        print_item_to_stream(at, text, end);
        return;
    }
    const size_t added_from = at.console.stream_pending.size();
    place_item(at, text.size());
    if (end == PrintEnd::NextZone && write_item_to_next_zone(at, text)) {
        finish_operation(at, added_from);
        return;
    }
    write_text(at, text);
    end_item(at, end);
    finish_operation(at, added_from);
}

// The sign place, the digits and a blank, as number_text(value) + " ",
// made where it is printed.
void print_number(int64_t value, PrintEnd end) {
    char text[24];
    text[0] = value < 0 ? '-' : ' ';
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    char* const digits_end = std::to_chars(text + 1, text + sizeof text - 1, magnitude).ptr;
    *digits_end = ' ';
    print_item(std::string_view(text, size_t(digits_end + 1 - text)), end);
}

// Saves the break-check state and the INT 23h vector before replacing them, because
// give_back_break_key restores from these fields. Function 3300h returns the state in DL, 3301h
// sets it, 3523h returns the vector in ES:BX and 2523h sets it from DS:DX.
void take_over_break_key() {
    RegisterSetEx request;
    request.ax = 0x3300;
    layer().saved_break_check = int16_t(dos_call(request).dx & 0xFF);
    request.ax = 0x3301;
    request.dx = 0;
    dos_call(request);

    request = {};
    request.ax = 0x3523;
    const RegisterSetEx vector = dos_call(request);
    layer().saved_break_vector_offset = vector.bx;
    layer().saved_break_vector_segment = vector.es;
    layer().quiet_break_handler = reserve_data(1);
    // The handler byte has to be in place before the vector points at it.
    store_data_byte(layer().quiet_break_handler, 0, 0xCF);  // IRET
    request = {};
    request.ax = 0x2523;
    request.ds = segment_of_data;
    request.dx = int16_t(layer().quiet_break_handler.offset);
    dos_call(request);
}

void give_back_break_key() {
    RegisterSetEx request;
    request.ax = 0x3301;
    request.dx = layer().saved_break_check;
    dos_call(request);
    request = {};
    request.ax = 0x2523;
    request.ds = layer().saved_break_vector_segment;
    request.dx = layer().saved_break_vector_offset;
    dos_call(request);
}

[[noreturn]] void terminate(int16_t exit_code) {
    give_back_break_key();
    if (layer().screen_used) {
        screen().show_cursor(true);
        show_screen();
    }
    RegisterSetEx request;
    request.ax = int16_t(0x4C00 | (exit_code & 0xFF));
    dos_call(request);
    // DOS does not come back from 4Ch; a vector 21h that leads elsewhere
    // may, and then nothing the program asked for was sure to be done.
    door().host.stop_run("the program's request to end came back");
    std::abort();  // not reached: the machine ends the run; said for the compiler, which cannot see through the call
}

const char* error_message(int16_t number) {
    switch (number) {
        case 5: return "Illegal function call";
        case 6: return "Overflow";
        case 13: return "Type mismatch";
        default: return "Unprintable error";
    }
}

// The place of a failing operation as segment:offset: the segment is a
// 16-bit hash of the source file's name, the offset its line number.
std::string error_address(const CodePlace& where) {
    // Only the name after the last slash is hashed, so the directory does not affect the address.
    std::string_view file = where.file;
    if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    uint32_t hash = 2166136261u;
    for (char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // Folds the upper half of the hash into the lower, so that both halves influence the 16-bit
    // segment.
    const uint16_t segment = uint16_t(hash ^ (hash >> 16));
    const uint16_t offset = uint16_t(where.line);
    return pc::hex(segment, 4) + ":" + pc::hex(offset, 4);
}

// On the screen, DOS writes at the hardware cursor: the report starts
// where the console's cursor stands.
void start_report() {
    if (layer().state.output_redirected) return;
    use_screen();
    screen().place_cursor(layer().state.cursor_row, layer().state.cursor_column);
}

void busy_pause() {
    // volatile keeps the compiler from dropping the 200,000 steps; how long they take depends on
    // the processor.
    volatile int steps = 0;
    for (int outer = 0; outer < 200; ++outer)
        for (int inner = 0; inner < 1000; ++inner) steps = steps + 1;
}

void await_one_key() {
    RegisterSet request, reply;
    int16_t number = dos_services;
    request.ax = 0x0C07;  // empty the keyboard buffer, then read a key without echo
    call_interrupt(number, request, reply);
    // An extended key such as F1 delivers two bytes, 0 and then a code. Reading until AL reports
    // nothing waiting keeps leftovers from reaching whatever reads the keyboard next.
    while (true) {
        request.ax = 0x0B00;  // is a key waiting?
        call_interrupt(number, request, reply);
        if ((reply.ax & 0xFF) == 0) break;
        request.ax = 0x0700;
        call_interrupt(number, request, reply);
    }
}

}  // namespace

void start_console() {
    // Replaces the whole record, so nothing carries over from an earlier run.
    layer() = ConsoleLayer{};
    layer().stream_buffer = reserve_data(512);

    layer().state.output_redirected = handle_redirected(1);
    layer().state.input_redirected = handle_redirected(0);

    const int mode = peek_byte(bios_data, bda::video_mode);
    const int columns = peek_byte(bios_data, bda::columns) | peek_byte(bios_data, bda::columns + 1) << 8;
    // The width becomes either 40 or 80; video modes 0 and 1 are the 40-column text modes.
    layer().state.width = (columns == 40 || mode <= 1) ? 40 : 80;
    const int rows_minus_one = peek_byte(bios_data, bda::rows_minus_one);
    // A stored 49 gives 50 rows; 0 is taken as no information and gives 25.
    layer().state.height = uint8_t(rows_minus_one > 0 ? rows_minus_one + 1 : 25);
    layer().state.area_top = 1;
    layer().state.area_bottom = uint8_t(layer().state.height - 1);
    read_display_cursor();
    if (layer().state.cursor_column > layer().state.width) layer().state.cursor_column = layer().state.width;
    // A cursor on the bottom row is moved up into the text area, from row 25 to 24 for example,
    // and the matching scroll waits for use_screen.
    if (layer().state.cursor_row >= layer().state.height) {
        layer().state.cursor_row = uint8_t(layer().state.height - 1);
        layer().state.scroll_pending = true;
    }
    layer().state.stream_column = 1;
    take_over_break_key();
}

const ConsoleState& console_state() { return layer().state; }

void send_held_stream() {
    if (layer().stream_pending.empty()) return;
    const std::string bytes = std::move(layer().stream_pending);
    layer().stream_pending.clear();
    write_through_dos(bytes);
}

std::string number_text(int64_t value) {
    std::string text = value < 0 ? "-" : " ";
    // Subtracting in unsigned arithmetic also works for the lowest int64_t, whose magnitude has no
    // signed counterpart.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    text += std::to_string(magnitude);
    return text;
}

void print_text(const std::string& text, PrintEnd end) { print_item(text, end); }

void print_int(int16_t value, PrintEnd end) { print_number(value, end); }

void print_long(int32_t value, PrintEnd end) { print_number(value, end); }

// Acts on the screen even when output is redirected. The bottom row is cleared separately because
// it lies outside the text area.
void clear_screen() {
    use_screen();
    screen().clear_rows(layer().state.area_top, layer().state.area_bottom, plain_attribute);
    screen().clear_rows(layer().state.height, layer().state.height, plain_attribute);
    layer().state.cursor_row = layer().state.area_top;
    layer().state.cursor_column = 1;
    show_screen();
}

void move_cursor(int16_t row, int16_t column, CodePlace where) {
    // raise_error does not return, so past this line both values fit the uint8_t fields they are
    // stored in.
    if (row < 1 || row > 255 || column < 1 || column > 255) raise_error(5, where);
    // Allowed are the rows of the text area and the bottom row: with 25 rows, 1 to 24 and 25.
    if (row <= layer().state.area_bottom ? row < layer().state.area_top : row != layer().state.height) raise_error(5, where);
    if (column > layer().state.width) raise_error(5, where);
    use_screen();
    layer().state.cursor_row = uint8_t(row);
    layer().state.cursor_column = uint8_t(column);
    show_screen();
}

void end_program() { terminate(0); }

// The report goes straight to DOS handle 1, bypassing print_item and its line breaking. The
// console's cursor has to be read back before terminate, because show_screen places the display's
// cursor from the state.
void raise_error(int16_t number, CodePlace where) {
    std::string report = "\r\n";
    report += error_message(number);
    report += " in module ";
    report += std::string_view(module_name, 8);
    report += " at address " + error_address(where) + "\r\n";
    start_report();
    write_to_stream(report);
    // Waits for a key only when both handles are the console; a redirected run ends without a
    // pause.
    if (!layer().state.output_redirected && !layer().state.input_redirected) {
        write_to_stream("\r\nPress any key to return to system");
        busy_pause();
        await_one_key();
        write_to_stream("\r\n");
    }
    // DOS's teletype moved the display's cursor; the console's follows it.
    if (!layer().state.output_redirected) read_display_cursor();
    terminate(255);
}
