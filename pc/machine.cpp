#include "pc/machine.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pc/dos/dos_services.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/firmware/clock.hpp"
#include "pc/firmware/memory_map.hpp"
#include "pc/firmware/video_bios.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/screen/screen_setup.hpp"

namespace pc {

namespace {

MachineDescription current;
PowerOffHook power_off_hook = nullptr;
uint32_t program_data_used = layout::program_data_start;
bool powered = false;
std::optional<dos::FileServices> dos_file_services;

constexpr size_t command_tail_limit = 126;

// The program segment prefix as DOS builds it for a loaded program.
void build_program_segment_prefix(const std::string& tail) {
    const uint16_t psp = layout::psp_segment;
    write_byte(psp, 0x00, 0xCD);  // INT 20h: the old way to end a program
    write_byte(psp, 0x01, 0x20);
    write_word(psp, 0x02, 0xA000);  // first segment past the program's memory
    write_byte(psp, 0x05, 0x9A);    // far call to the DOS dispatcher (CP/M style entry)
    write_word(psp, 0x2C, 0);       // no environment block
    write_byte(psp, 0x50, 0xCD);    // INT 21h, RETF
    write_byte(psp, 0x51, 0x21);
    write_byte(psp, 0x52, 0xCB);
    for (uint16_t i = 0x18; i < 0x2C; ++i) write_byte(psp, i, i < 0x1B ? uint8_t(i - 0x18) : 0xFF);  // handle table
    write_byte(psp, 0x80, uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) write_byte(psp, uint16_t(0x81 + i), uint8_t(tail[i]));
    write_byte(psp, uint16_t(0x81 + tail.size()), 0x0D);
}

}  // namespace

std::string command_tail_from_arguments(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& argument : arguments) tail += " " + argument;
    if (tail.size() > command_tail_limit) tail.resize(command_tail_limit);
    return tail;
}

void power_on(MachineDescription description, const std::vector<std::string>& arguments) {
    powered = true;
    program_data_used = layout::program_data_start;
    // A closed pipe must not end a program: its writes just fail.
    signal(SIGPIPE, SIG_IGN);

    clear_memory();
    firmware::build_memory_map(description);
    start_text_screen(description);
    build_program_segment_prefix(command_tail_from_arguments(arguments));
    firmware::start_clock(description);
    dos::start_dos(description);
    dos_file_services.emplace(description);
    firmware::start_video_bios(description);
    // What the description lays into memory goes over everything else.
    for (const MemoryPatch& patch : description.memory) load_bytes(patch.address, patch.bytes);
    // The laid bytes are not needed again; a memory image can be large.
    description.memory.clear();
    current = std::move(description);
}

dos::FileServices& file_services() { return *dos_file_services; }

uint16_t reserve_program_data(uint16_t size) {
    if (program_data_used + size > 0x10000) {
        std::fputs("the program's data segment is full\n", stderr);
        power_off(255);
    }
    const uint16_t offset = uint16_t(program_data_used);
    program_data_used += size;
    for (uint16_t i = 0; i < size; ++i) write_byte(layout::program_data_segment, uint16_t(offset + i), 0);
    return offset;
}

void power_off(int exit_code) {
    if (powered) {
        powered = false;
        stop_text_screen(current);
        signal(SIGINT, SIG_DFL);
    }
    if (power_off_hook) power_off_hook(exit_code);
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void set_power_off_hook(PowerOffHook hook) { power_off_hook = hook; }

}  // namespace pc
