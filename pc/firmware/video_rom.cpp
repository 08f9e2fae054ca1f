/*
 * Runs a video ROM image and routes interrupt 10h into it. power_on() comes first: it initialises
 * the ROM, notes the handler it installed and sets a text mode, moving the phase from Off through
 * PoweringOn to Ready or Failed. Later calls reach the ROM in the Ready phase alone. Each call is
 * replayed from a snapshot when one matches, else emulated, and a failure at any point goes
 * through report(), which ends the service for good.
 */
#include "pc/firmware/video_rom.hpp"

#include <chrono>
#include <cstdio>

#include "pc/firmware/guest_handler.hpp"
#include "pc/firmware/memory_manager_offer.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/firmware/video_rom_screen_calls.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/video_screen_guard.hpp"
#include "pc/hex.hpp"
#include "pc/layout.hpp"
#include "pc/printable.hpp"
#include "pc/screen/display.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::firmware {

namespace {

constexpr uint32_t rom_start = layout::rom_area_start;
constexpr uint32_t rom_area_size = layout::option_rom_bytes;  // the most a ROM's header can claim
constexpr uint16_t initialisation_entry = 0x0003;
constexpr uint8_t video_interrupt_number = 0x10;

}  // namespace

// Looks at the signature alone, so an image that passes may still fail to initialise. An empty
// socket reads FFh and does not pass.
bool video_rom_mapped(const Memory& memory) {
    return memory.read(rom_start) == 0x55 && memory.read(rom_start + 1) == 0xAA;
}

void VideoRom::report(const std::string& problem) {
    std::fprintf(stderr, "video ROM %s: %s; interrupt 10h answers as firmware without video services\n",
                 printable(path_).c_str(), problem.c_str());
    costs_.failed = true;
    phase_ = Phase::Failed;
}

// The subtraction is unsigned: an address below C0000h wraps to a huge number, so one comparison
// checks both ends.
bool VideoRom::in_rom(FarPointer pointer) const { return linear_address_of(pointer) - rom_start < size_; }

// One call into the ROM during power-on: put back from a snapshot when one
// matches, else emulated.
GuestRun VideoRom::call(const GuestEntry& entry, CpuRegisters& registers, uint64_t budget) {
    if (start_mode_ == VideoRomStart::Snapshot) {
        if (const auto replayed = replay_guest_call(cpu_, built_in_video_rom_snapshots(), entry, registers)) {
            ++costs_.replayed_calls;
            return *replayed;
        }
    }
    return emulate_guest_call(cpu_, entry, registers, budget, recording_);
}

// Runs the ROM's initialisation with the image writable, as a system
// firmware that shadows it does, then sets the text mode the screen is in.
void VideoRom::initialise() {
    Memory& memory = cpu_.memory();
    if (!video_rom_mapped(memory)) {
        report("no option ROM signature (55h AAh) at C000:0000");
        return;
    }
    // The header's third byte counts units of 512 bytes: 40h means 32 KiB. Zero or a size beyond
    // the area is taken as the whole area.
    size_ = uint32_t(memory.read(rom_start + 2)) * 512;
    if (size_ == 0 || size_ > rom_area_size) size_ = rom_area_size;
    cpu_.ports().reset();

    CpuRegisters registers;
    memory.protect(rom_start, size_, false);
    const MemoryManagerOffer offer = offer_memory_manager(memory);
    const GuestEntry entry_point{false, layout::video_rom_segment, initialisation_entry};
    const GuestRun initialisation = call(entry_point, registers, guest_call_budget);
    // Undone before the outcome is examined, so a failed initialisation also gets the firmware
    // bytes restored and the image made read-only again.
    withdraw_memory_manager(memory, offer);
    memory.protect(rom_start, size_, true);
    costs_.initialisation_instructions = initialisation.instructions;
    if (const GuestOutcome outcome = outcome_of(initialisation); !outcome.ok()) {
        report("initialisation " + outcome.error());
        return;
    }
    // The ROM announces its handler by writing vector 10h. A vector still pointing outside the
    // image means there is nothing to call.
    own_handler_ = read_vector(memory, video_interrupt_number);
    if (!in_rom(own_handler_)) {
        report("initialisation did not take interrupt 10h");
        return;
    }

    CpuRegisters mode_set;
    mode_set.ax = TextScreen(memory).size().columns == 40 ? 0x0001 : 0x0003;
    const GuestEntry video_service{true, own_handler_.segment, own_handler_.offset};
    const GuestRun mode = call(video_service, mode_set, guest_call_budget);
    costs_.mode_set_instructions = mode.instructions;
    if (const GuestOutcome outcome = outcome_of(mode); !outcome.ok()) {
        report("text mode set " + outcome.error());
        return;
    }
    phase_ = Phase::Ready;
}

void VideoRom::power_on(VideoRomStart how, SnapshotRecording* recording) {
    // Power-on happens once; a ROM that failed is not tried again.
    if (phase_ != Phase::Off) return;
    phase_ = Phase::PoweringOn;
    start_mode_ = how;
    recording_ = recording;
    const auto start = std::chrono::steady_clock::now();
    // Initialisation and the mode set write to the screen, so its state is saved around both and
    // put back even when they fail.
    const ScreenState screen = save_screen_state(cpu_.memory());
    initialise();
    restore_screen_state(cpu_.memory(), screen);
    costs_.powered_on = true;
    costs_.power_on_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stays true for a failed ROM whose size was read; interrupt() then returns with the registers
// unchanged.
bool VideoRom::holds(FarPointer handler) const { return phase_ != Phase::Off && in_rom(handler); }

void VideoRom::entered_by_guest(const CpuRegisters& registers) {
    if (phase_ == Phase::Ready && display_) tell_display_of_video_call(*display_, cpu_.memory(), registers);
}

void VideoRom::interrupt(FarPointer handler, CpuRegisters& registers) {
    if (phase_ != Phase::Ready) return;
    // Told before the ROM runs, while the registers still hold the request; the call may overwrite
    // them with its answer.
    if (display_) tell_display_of_video_call(*display_, cpu_.memory(), registers);
    interrupt_as_told(handler, registers);
    // What the call wrote to the screen shows at once, as on a PC.
    if (display_) display_->show();
}

void VideoRom::interrupt_as_told(FarPointer handler, CpuRegisters& registers) {
    // Kept for the error report, as AX may have changed by then.
    const uint16_t function = registers.ax;
    const GuestEntry entry{true, handler.segment, handler.offset};
    if (start_mode_ == VideoRomStart::Snapshot &&
        replay_guest_call(cpu_, built_in_video_rom_snapshots(), entry, registers)) {
        ++costs_.replayed_calls;
        return;
    }
    GuestOutcome outcome = GuestOutcome::success();
    // Recording needs emulate_guest_call, which takes the recording; the screen is saved here so
    // that a failed call leaves no partial output.
    if (recording_) {
        const ScreenState before = save_screen_state(cpu_.memory());
        outcome = outcome_of(emulate_guest_call(cpu_, entry, registers, guest_call_budget, recording_));
        if (!outcome.ok()) restore_screen_state(cpu_.memory(), before);
    } else {
        outcome = run_guest_interrupt_handler(cpu_, handler, registers);
    }
    // One failed call moves the phase to Failed, so later calls do nothing.
    if (!outcome.ok()) report("function " + hex(function, 4) + "h " + outcome.error());
}

// Enters at the handler noted during power-on, even if vector 10h has since been pointed
// elsewhere.
void VideoRom::service(CpuRegisters& registers) {
    if (phase_ == Phase::Ready) interrupt(own_handler_, registers);
}

}  // namespace pc::firmware
