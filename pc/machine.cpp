#include "pc/machine.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "pc/dos/file_services.hpp"
#include "pc/firmware/memory_map.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/dos/console_device.hpp"
#include "pc/screen/display.hpp"

namespace pc {

namespace {

constexpr size_t command_tail_limit = 126;

// The program segment prefix as DOS builds it for a loaded program.
void build_program_segment_prefix(Memory& memory, const std::string& tail) {
    const uint16_t psp = layout::psp_segment;
    memory.write_byte(psp, 0x00, 0xCD);  // INT 20h: the old way to end a program
    memory.write_byte(psp, 0x01, 0x20);
    memory.write_word(psp, 0x02, 0xA000);  // first segment past the program's memory
    memory.write_byte(psp, 0x05, 0x9A);    // far call to the DOS dispatcher (CP/M style entry)
    memory.write_word(psp, 0x2C, 0);       // no environment block
    memory.write_byte(psp, 0x50, 0xCD);    // INT 21h, RETF
    memory.write_byte(psp, 0x51, 0x21);
    memory.write_byte(psp, 0x52, 0xCB);
    for (uint16_t i = 0x18; i < 0x2C; ++i) memory.write_byte(psp, i, i < 0x1B ? uint8_t(i - 0x18) : 0xFF);  // handle table
    const uint16_t at = layout::command_tail_offset;
    memory.write_byte(psp, at, uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) memory.write_byte(psp, uint16_t(at + 1 + i), uint8_t(tail[i]));
    memory.write_byte(psp, uint16_t(at + 1 + tail.size()), 0x0D);
}

}  // namespace

std::string command_tail_from_arguments(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& argument : arguments) tail += " " + argument;
    if (tail.size() > command_tail_limit) tail.resize(command_tail_limit);
    return tail;
}

Machine::Machine(MachineDescription description, const std::vector<std::string>& arguments, MachineOptions options)
    : program_data_used_(layout::program_data_start), ending_(options.ending), program_name_(options.program_name) {
    // A closed pipe must not end a program: its writes just fail.
    signal(SIGPIPE, SIG_IGN);

    // In the order of a PC's start. The firmware: its vector table, the
    // BIOS data area and the ROM images, then its services.
    firmware::lay_memory_map(memory_, description);
    interrupts_.attach(firmware_.emplace(description, memory_, guest_cpu_));
    // The display, showing the screen as the session left it.
    display_ = std::make_unique<Display>(description, memory_, program_name_);
    // The video ROM's own start (its initialisation and the mode set),
    // which keeps that screen, before DOS exists.
    if (firmware::VideoRom* rom = firmware_->video().rom()) {
        rom->power_on(options.video_rom, options.recording);
        rom->tell(*display_);
    }
    // DOS: its kernel area and vectors, its devices and drives.
    console_device_ = std::make_unique<dos::ConsoleDevice>(description, *display_);
    file_services_ = std::make_unique<dos::FileServices>(description, memory_);
    interrupts_.attach(dos_.emplace(memory_, *console_device_, *file_services_, *this, guest_cpu_));
    // The program, loaded behind its segment prefix.
    build_program_segment_prefix(memory_, command_tail_from_arguments(arguments));
    // Last, what the description lays, over all of it.
    for (const MemoryPatch& patch : description.memory) memory_.load(patch.address, patch.bytes);
}

Machine::~Machine() {
    // DOS's searches end first, then the terminal is given back, however
    // the run ended.
    if (file_services_) file_services_->end_searches();
    display_.reset();
    signal(SIGINT, SIG_DFL);
}

void Machine::end_program(int exit_code, const std::string& report) {
    if (file_services_) file_services_->end_searches();
    display_.reset();
    if (!report.empty()) std::fputs(report.c_str(), stderr);
    if (ending_ == RunEnding::Unwind) throw ProgramEnd{exit_code};
    // Nothing else the machine holds needs giving back: the host closes
    // the files and frees the memory as the process ends.
    std::fflush(nullptr);
    std::exit(exit_code);
}

void Machine::stop_run(const std::string& why) {
    end_program(2, program_name_ + ": " + why + ": the machine does not answer the program; the run is stopped\n");
}

uint16_t Machine::reserve_program_data(uint16_t size) {
    if (program_data_used_ + size > 0x10000) {
        end_program(255, "the program's data segment is full\n");
    }
    const uint16_t offset = uint16_t(program_data_used_);
    program_data_used_ += size;
    // Fresh memory is zero already: only bytes laid there are cleared.
    for (uint16_t i = 0; i < size; ++i)
        if (memory_.read_byte(layout::program_data_segment, uint16_t(offset + i)) != 0)
            memory_.write_byte(layout::program_data_segment, uint16_t(offset + i), 0);
    return offset;
}

}  // namespace pc
