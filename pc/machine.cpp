#include "pc/machine.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "pc/dos/dos_services.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/firmware/clock.hpp"
#include "pc/firmware/memory_map.hpp"
#include "pc/firmware/video_bios.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/video_rom_writes.hpp"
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

Machine::Machine(MachineDescription description, const std::vector<std::string>& arguments)
    : registration_(this), program_data_used_(layout::program_data_start) {
    // A closed pipe must not end a program: its writes just fail.
    signal(SIGPIPE, SIG_IGN);

    // In the order of a PC's start: the firmware's tables and ROMs, the
    // video firmware, DOS, the screen as the session left it, the loaded
    // program, and last what the description lays, over all of it.
    firmware::build_memory_map(description);
    video_firmware_ = std::make_unique<firmware::VideoFirmware>(description);
    display_ = std::make_unique<Display>(description);
    console_device_ = std::make_unique<dos::ConsoleDevice>(description, display_->on_terminal());
    build_program_segment_prefix(command_tail_from_arguments(arguments));
    clock_ = std::make_unique<firmware::Clock>(description);
    dos_state_ = dos::start_dos();
    file_services_ = std::make_unique<dos::FileServices>(description);
    for (const MemoryPatch& patch : description.memory) {
        load_bytes(patch.address, patch.bytes);
        laid_ranges_.push_back({patch.address, uint32_t(patch.bytes.size())});
    }

    // A video ROM's start belongs right after the firmware's tables. It
    // waits for complete_power_on, or for the first look at what it writes,
    // and leaves what was laid after it in place: the effect is the same.
    video_rom_pending_ = firmware::video_rom_answers();
    if (!video_rom_pending_) return;
    for (const firmware::MemoryRange& range : firmware::video_rom_writes)
        watch_first_access(range.start, range.size, [] { current_machine().complete_power_on(); });
}

void Machine::complete_power_on(firmware::VideoRomStart how, firmware::SnapshotRecording* recording) {
    if (!video_rom_pending_ || !video_firmware_->rom_answers()) return;
    video_rom_pending_ = false;
    forget_access_watches();
    // The ROM keeps the screen itself; the description's bytes are put
    // back here.
    std::vector<std::vector<uint8_t>> laid;
    for (const firmware::MemoryRange& range : laid_ranges_) {
        std::vector<uint8_t>& bytes = laid.emplace_back(range.size);
        for (uint32_t i = 0; i < range.size; ++i) bytes[i] = raw_memory()[(range.start + i) % memory_size];
    }
    firmware::power_on_video_rom(how, recording);
    for (size_t i = 0; i < laid.size(); ++i) load_bytes(laid_ranges_[i].start, laid[i]);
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
    for (uint16_t i = 0; i < size; ++i) write_byte(layout::program_data_segment, uint16_t(offset + i), 0);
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
