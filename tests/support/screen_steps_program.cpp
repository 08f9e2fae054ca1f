// A program for the screen tests: the steps its command line names, in
// order, each through one writer of the screen, so that a test can make
// the same change through the console, DOS's teletype or the video ROM.
//   PRINT       prints "line N" and a new line (the console layer)
//   LINES:n     prints n such lines, each dotted out to 70 columns
//   SCROLL      the text area up one row, as the console does at its foot
//   CLEAR       clear_screen
//   HOME        move_cursor(1, 1)
//   TELETYPE    CR LF to standard output through DOS (its teletype)
//   ROMSCROLL   interrupt 10h, AH = 06h: the text area up one row
//   ROMCLEAR    interrupt 10h, AH = 06h, AL = 0: the whole screen blanked
//   MODESET     interrupt 10h, AX = 0003h: the text mode set again
//   ROMSTRING   interrupt 10h, AH = 13h: CR LF from the cursor, which follows
//   ROMCELLS:hh..  interrupt 10h, AX = 1302h: cells given in hexadecimal,
//               character then attribute each, from the cursor, which stays
//   INTnn       interrupt nn (hexadecimal), whose handler a description may lay
//   SPIN        two seconds of work, with no output and no system call
//   BYTES:hh..  prints the bytes given in hexadecimal and a new line
//   PART:TEXT   prints TEXT (the command line is upper case) and stays on
//               the line (the console layer)
//   ERROR       "E" and CR LF to standard error through DOS
#include <chrono>
#include <string>

#include "common/command_text.hpp"
#include "common/door.hpp"
#include "common/gateway.hpp"
#include "common/memory.hpp"
#include "common/program.hpp"
#include "pc/layout.hpp"
#include "pc/machine.hpp"
#include "pc/screen/display.hpp"

const char module_name[9] = "SCREEN  ";

namespace {

constexpr int16_t video_services = 0x10;
constexpr int16_t dos_services = 0x21;
constexpr int16_t bios_data = pc::layout::bios_data_segment;
constexpr int16_t cursor = pc::layout::bda::cursor_positions;

void video_call(int16_t ax, int16_t bx = 0, int16_t cx = 0, int16_t dx = 0) {
    RegisterSet request, reply;
    request.ax = ax;
    request.bx = bx;
    request.cx = cx;
    request.dx = dx;
    int16_t number = video_services;
    call_interrupt(number, request, reply);
}

// Bytes to a standard handle through DOS's write.
void dos_write(int16_t handle, const std::string& text) {
    const DataBlock bytes = reserve_data(uint16_t(text.size()));
    store_data_bytes(bytes, text, 0);
    RegisterSetEx request, reply;
    request.ax = 0x4000;
    request.bx = handle;
    request.cx = int16_t(text.size());
    request.ds = -1;
    request.dx = int16_t(bytes.offset);
    int16_t number = dos_services;
    call_interrupt_ex(number, request, reply);
}

void run_step(const std::string& step, int& printed) {
    const ConsoleState& console = console_state();
    const int16_t plain = int16_t(pc::layout::plain_attribute << 8);
    const int16_t last_column = int16_t(console.width - 1);
    if (step == "PRINT") {
        print_text("line " + std::to_string(++printed), PrintEnd::NewLine);
    } else if (step.rfind("LINES:", 0) == 0) {
        for (int count = std::stoi(step.substr(6)); count > 0; --count) {
            std::string line = "line " + std::to_string(++printed) + " ";
            line.resize(70, '.');
            print_text(line, PrintEnd::NewLine);
        }
    } else if (step == "SCROLL") {
        pc::Display& display = door().display;
        display.scroll_up(console.area_top, console.area_bottom, pc::layout::plain_attribute);
        display.show();
    } else if (step == "CLEAR") {
        clear_screen();
    } else if (step == "HOME") {
        move_cursor(1, 1);
    } else if (step == "TELETYPE") {
        dos_write(1, "\r\n");
    } else if (step == "ROMSCROLL") {
        video_call(0x0601, plain, 0, int16_t((console.area_bottom - 1) << 8 | last_column));
    } else if (step == "ROMCLEAR") {
        video_call(0x0600, plain, 0, int16_t((console.height - 1) << 8 | last_column));
    } else if (step == "MODESET") {
        video_call(0x0003);
    } else if (step.rfind("BYTES:", 0) == 0) {
        std::string bytes;
        for (size_t at = 6; at + 1 < step.size(); at += 2) bytes.push_back(char(std::stoi(step.substr(at, 2), nullptr, 16)));
        print_text(bytes, PrintEnd::NewLine);
    } else if (step.rfind("PART:", 0) == 0) {
        print_text(step.substr(5), PrintEnd::Stay);
    } else if (step == "ERROR") {
        dos_write(2, "E\r\n");
    } else if (step == "SPIN") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
    } else if (step.rfind("INT", 0) == 0) {
        RegisterSet request, reply;
        int16_t number = int16_t(std::stoi(step.substr(3), nullptr, 16));
        call_interrupt(number, request, reply);
    } else if (step.rfind("ROMCELLS:", 0) == 0) {
        const std::string hex = step.substr(9);
        std::string cells;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) cells += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        const DataBlock text = reserve_data(uint16_t(cells.size()));
        store_data_bytes(text, cells, 0);
        RegisterSetEx request, reply;
        request.ax = 0x1302;
        request.bx = 0;  // page 0
        request.cx = int16_t(cells.size() / 2);
        request.dx = int16_t((peek_byte(bios_data, cursor + 1) << 8) | peek_byte(bios_data, cursor));
        request.es = -1;
        request.bp = int16_t(text.offset);
        int16_t number = video_services;
        call_interrupt_ex(number, request, reply);
    } else if (step == "ROMSTRING") {
        const DataBlock text = reserve_data(2);
        store_data_bytes(text, "\r\n", 0);
        RegisterSetEx request, reply;
        request.ax = 0x1301;
        request.bx = pc::layout::plain_attribute;  // page 0
        request.cx = 2;
        request.dx = int16_t((peek_byte(bios_data, cursor + 1) << 8) | peek_byte(bios_data, cursor));
        request.es = -1;
        request.bp = int16_t(text.offset);
        int16_t number = video_services;
        call_interrupt_ex(number, request, reply);
    }
}

}  // namespace

void program_main() {
    const std::string steps = read_command_text() + " ";
    int printed = 0;
    for (size_t at = 0, blank; (blank = steps.find(' ', at)) != std::string::npos; at = blank + 1)
        if (blank > at) run_step(steps.substr(at, blank - at), printed);
    end_program();
}
