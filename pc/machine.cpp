#include "pc/machine.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "pc/dos/file_services.hpp"
#include "pc/firmware/memory_map.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "pc/dos/console_device.hpp"
#include "pc/screen/display.hpp"

namespace pc {

namespace {

// The one handle through which the programs' runtime finds the machine:
// their interfaces (call_interrupt, peek_byte, the console's operations)
// take no machine, and the programs stay plain procedures. Set by the
// Machine that main or a test makes, for that Machine's life.
Machine* the_machine = nullptr;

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
    memory.write_byte(psp, 0x80, uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) memory.write_byte(psp, uint16_t(0x81 + i), uint8_t(tail[i]));
    memory.write_byte(psp, uint16_t(0x81 + tail.size()), 0x0D);
}

}  // namespace

std::string command_tail_from_arguments(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& argument : arguments) tail += " " + argument;
    if (tail.size() > command_tail_limit) tail.resize(command_tail_limit);
    return tail;
}

Machine::Machine(MachineDescription description, const std::vector<std::string>& arguments)
    : registration_(this), program_data_used_(layout::program_data_start) {
    // A closed pipe must not end a program: its writes just fail.
    signal(SIGPIPE, SIG_IGN);

    // In the order of a PC's start: the firmware's tables and ROMs, the
    // video firmware, DOS, the screen as the session left it, the loaded
    // program, and last what the description lays, over all of it.
    firmware::lay_memory_map(memory_, description);
    interrupts_.attach(firmware_.emplace(description, memory_, guest_cpu_));
    display_ = std::make_unique<Display>(description);
    console_device_ = std::make_unique<dos::ConsoleDevice>(description, display_->on_terminal());
    build_program_segment_prefix(memory_, command_tail_from_arguments(arguments));
    interrupts_.attach(dos_.emplace(memory_));
    file_services_ = std::make_unique<dos::FileServices>(description);
    for (const MemoryPatch& patch : description.memory) {
        memory_.load(patch.address, patch.bytes);
        laid_ranges_.push_back({patch.address, uint32_t(patch.bytes.size())});
    }

    // A video ROM's start belongs right after the firmware's tables. It
    // waits for complete_power_on, or for the first look at what it writes,
    // and leaves what was laid after it in place: the effect is the same.
    video_rom_pending_ = firmware_->video().rom_answers();
    if (!video_rom_pending_) return;
    // Where a VGA ROM's initialisation and text mode set leave their marks,
    // beside the screen's cells and fields: until the ROM has powered on, a
    // look at any of these must power it on first.
    const LaidRange video_rom_writes[] = {
        {firmware::vector_address(0x10), 4},  // its video services
        {firmware::vector_address(0x1F), 4},  // the upper half of the 8x8 font
        {firmware::vector_address(0x43), 4},  // the graphics font
        {firmware::vector_address(0x6D), 4},  // where some ROMs keep their original entry
        {0x487, 4},                           // EGA/VGA flags and the display combination index
        {0x4A8, 0x18},                        // the video save pointer and the ROM's own fields after it
        {0xA0000, 0x10000},                   // graphics memory: the font planes
        {uint32_t(layout::video_rom_segment) * 16, 0x20000},  // its image, shadowed and written during start
        {uint32_t(layout::emulator_stack_segment) * 16 + 0xFE00, 0x200},  // the emulator's stack in use
    };
    for (const LaidRange& range : video_rom_writes)
        memory_.watch_first_access(range.start, range.size, [] { current_machine().complete_power_on(); });
}

void Machine::complete_power_on(firmware::VideoRomStart how, firmware::SnapshotRecording* recording) {
    firmware::VideoRom* rom = firmware_->video().rom();
    if (!video_rom_pending_ || !rom) return;
    video_rom_pending_ = false;
    memory_.forget_access_watches();
    // The ROM keeps the screen itself; the description's bytes are put
    // back here.
    std::vector<std::vector<uint8_t>> laid;
    for (const LaidRange& range : laid_ranges_) {
        std::vector<uint8_t>& bytes = laid.emplace_back(range.size);
        for (uint32_t i = 0; i < range.size; ++i) bytes[i] = memory_.raw()[(range.start + i) % memory_size];
    }
    rom->power_on(how, recording);
    for (size_t i = 0; i < laid.size(); ++i) memory_.load(laid_ranges_[i].start, laid[i]);
}

Machine::~Machine() {
    // The terminal is given back first, however the run ended.
    display_.reset();
    signal(SIGINT, SIG_DFL);
}

Machine::Registration::Registration(Machine* machine) {
    if (the_machine) {
        std::fputs("a second machine was made while one runs\n", stderr);
        std::abort();
    }
    the_machine = machine;
}

Machine::Registration::~Registration() { the_machine = nullptr; }

uint16_t Machine::reserve_program_data(uint16_t size) {
    if (program_data_used_ + size > 0x10000) {
        std::fputs("the program's data segment is full\n", stderr);
        throw ProgramEnd{255};
    }
    const uint16_t offset = uint16_t(program_data_used_);
    program_data_used_ += size;
    for (uint16_t i = 0; i < size; ++i) memory_.write_byte(layout::program_data_segment, uint16_t(offset + i), 0);
    return offset;
}

void Machine::abort_on_other_program_state() {
    std::fputs("the program's runtime asked its machine for state of another kind\n", stderr);
    std::abort();
}

Machine& current_machine() {
    if (!the_machine) {
        std::fputs("the stand-in PC was used before it was made\n", stderr);
        std::abort();
    }
    return *the_machine;
}

}  // namespace pc
