#include "pc/firmware/video_rom.hpp"

#include <chrono>
#include <cstdio>

#include "pc/firmware/guest_handler.hpp"
#include "pc/firmware/memory_manager_offer.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/firmware/video_ports.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/video_screen_guard.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/layout.hpp"
#include "pc/machine.hpp"
#include "pc/memory.hpp"
#include "pc/printable.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

constexpr uint32_t rom_start = uint32_t(layout::video_rom_segment) * 16;
// Option ROMs may fill C0000h..DFFFFh; a read anywhere there is a look at
// the ROM.
constexpr uint32_t rom_area_size = 0x20000;
constexpr uint16_t initialisation_entry = 0x0003;
constexpr uint8_t video_interrupt_number = 0x10;

VideoRom& rom() { return current_machine().video_rom(); }

void report(const std::string& problem) {
    std::fprintf(stderr, "video ROM %s: %s; interrupt 10h answers as firmware without video services\n",
                 printable(rom().path).c_str(), problem.c_str());
    rom().costs.failed = true;
    rom().phase = VideoRomPhase::Failed;
}

std::string hex4(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

bool in_rom(FarPointer pointer) { return linear_address_of(pointer) - rom_start < rom().size; }

// One call into the ROM during power-on: put back from a snapshot when one
// matches, else emulated.
GuestRun call_rom(const GuestEntry& entry, CpuRegisters& registers, uint64_t budget, VideoRomStart how,
                  SnapshotRecording* recording) {
    if (how == VideoRomStart::Snapshot) {
        if (const auto replayed = replay_guest_call(built_in_video_rom_snapshots(), entry, registers)) {
            ++rom().costs.replayed_calls;
            return *replayed;
        }
    }
    return emulate_guest_call(entry, registers, budget, recording);
}

// Runs the ROM's initialisation with the image writable, as a system
// firmware that shadows it does, then sets the text mode the screen is in.
void initialise_rom(VideoRomStart how, SnapshotRecording* recording) {
    if (read_linear(rom_start) != 0x55 || read_linear(rom_start + 1) != 0xAA) {
        report("no option ROM signature (55h AAh) at C000:0000");
        return;
    }
    rom().size = uint32_t(read_linear(rom_start + 2)) * 512;
    if (rom().size == 0 || rom().size > rom_area_size) rom().size = rom_area_size;
    reset_video_ports();

    CpuRegisters registers;
    protect_rom(rom_start, rom().size, false);
    const MemoryManagerOffer offer = offer_memory_manager();
    const GuestEntry entry_point{false, layout::video_rom_segment, initialisation_entry};
    const GuestRun initialisation = call_rom(entry_point, registers, rom_power_on_budget, how, recording);
    withdraw_memory_manager(offer);
    protect_rom(rom_start, rom().size, true);
    rom().costs.initialisation_instructions = initialisation.instructions;
    if (const std::string failure = describe_guest_stop(initialisation, rom_power_on_budget); !failure.empty()) {
        report("initialisation " + failure);
        return;
    }
    rom().own_handler = read_vector(video_interrupt_number);
    if (!in_rom(rom().own_handler)) {
        report("initialisation did not take interrupt 10h");
        return;
    }

    CpuRegisters mode_set;
    mode_set.ax = text_screen_size().columns == 40 ? 0x0001 : 0x0003;
    const GuestEntry video_service{true, rom().own_handler.segment, rom().own_handler.offset};
    const GuestRun mode = call_rom(video_service, mode_set, rom_call_budget, how, recording);
    rom().costs.mode_set_instructions = mode.instructions;
    if (const std::string failure = describe_guest_stop(mode, rom_call_budget); !failure.empty()) {
        report("text mode set " + failure);
        return;
    }
    rom().phase = VideoRomPhase::Ready;
}

void power_on_rom() { power_on_video_rom(VideoRomStart::Snapshot); }

}  // namespace

void power_on_video_rom(VideoRomStart how, SnapshotRecording* recording) {
    if (rom().phase != VideoRomPhase::Off) return;
    rom().phase = VideoRomPhase::PoweringOn;
    rom().start_mode = how;
    rom().recording = recording;
    const auto start = std::chrono::steady_clock::now();
    const ScreenState screen = save_screen_state();
    initialise_rom(how, recording);
    restore_screen_state(screen);
    rom().costs.powered_on = true;
    rom().costs.power_on_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool video_rom_mapped() { return read_linear(rom_start) == 0x55 && read_linear(rom_start + 1) == 0xAA; }

void start_video_rom(const std::string& image_path) {
    rom() = VideoRom{};
    rom().path = image_path;
}

bool video_rom_holds(FarPointer handler) { return rom().phase != VideoRomPhase::Off && in_rom(handler); }

void rom_video_interrupt(FarPointer handler, CpuRegisters& registers) {
    power_on_rom();
    if (rom().phase != VideoRomPhase::Ready) return;
    const uint16_t function = registers.ax;
    const GuestEntry entry{true, handler.segment, handler.offset};
    if (rom().start_mode == VideoRomStart::Snapshot && replay_guest_call(built_in_video_rom_snapshots(), entry, registers)) {
        ++rom().costs.replayed_calls;
        return;
    }
    std::string failure;
    if (rom().recording) {
        const ScreenState before = save_screen_state();
        const GuestRun run = emulate_guest_call(entry, registers, guest_call_budget, rom().recording);
        failure = describe_guest_stop(run, guest_call_budget);
        if (!failure.empty()) restore_screen_state(before);
    } else {
        failure = run_guest_interrupt_handler(handler, registers);
    }
    if (!failure.empty()) report("function " + hex4(function) + "h " + failure);
}

void rom_video_service(CpuRegisters& registers) {
    power_on_rom();
    if (rom().phase == VideoRomPhase::Ready) rom_video_interrupt(rom().own_handler, registers);
}

const VideoRomCosts& video_rom_costs() { return rom().costs; }

}  // namespace pc::firmware
