#pragma once
// The video firmware as a real VGA BIOS image, mapped at C0000h by the
// memory map and run by the emulator. The machine decides when it powers
// on (pc/machine.cpp): at once, or when what it writes is first looked at,
// with the same effect; a snapshot made at build time makes it cheap where
// it matches.
#include <cstdint>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"

namespace pc::firmware {

// Instruction budgets: a ROM that runs past them is stopped and reported.
constexpr uint64_t rom_power_on_budget = 2'000'000;
constexpr uint64_t rom_call_budget = 2'000'000;

// True when an image with the option ROM signature (55h AAh) is mapped.
bool video_rom_mapped();

// Readies the ROM for power-on. `image_path` names the image in messages.
void start_video_rom(const std::string& image_path);

struct SnapshotRecording;

enum class VideoRomStart {
    Snapshot,  // from a built-in snapshot where one matches, else emulated
    Emulate,   // always on the emulator
};

// The ROM's power-on: its initialisation, then the text mode set, with
// the screen kept as it was. Does nothing once the ROM is on (or failed).
// `how` holds for the calls after it too; with a recording, every emulated
// call that returns, then and later, is added to it.
void power_on_video_rom(VideoRomStart how, SnapshotRecording* recording = nullptr);

// True when `handler` lies in the ROM image (once it is armed).
bool video_rom_holds(FarPointer handler);

// Interrupt 10h through a handler in the ROM. A ROM that could not be
// started, or that failed in an earlier call, answers nothing: the
// registers come back unchanged.
void rom_video_interrupt(FarPointer handler, CpuRegisters& registers);

// The firmware's own video entry (F000h) while the ROM is armed: powers
// the ROM on and passes the call to the handler its initialisation set.
void rom_video_service(CpuRegisters& registers);

struct VideoRomCosts {
    bool powered_on = false;
    bool failed = false;
    // Emulated instructions: the far call to C000:0003 and the mode set,
    // 0 for a call put back from a snapshot.
    uint64_t initialisation_instructions = 0;
    uint64_t mode_set_instructions = 0;
    int replayed_calls = 0;  // put back from a snapshot, power-on and later calls
    double power_on_seconds = 0;
};
const VideoRomCosts& video_rom_costs();

enum class VideoRomPhase { Off, PoweringOn, Ready, Failed };

// What the video ROM's side of a machine keeps; the machine holds it.
struct VideoRom {
    VideoRomPhase phase = VideoRomPhase::Off;
    std::string path;        // names the image in messages
    uint32_t size = 0;       // from its header, once started
    FarPointer own_handler;  // where its initialisation pointed interrupt 10h
    VideoRomCosts costs;
    // How this power-on and the calls after it run, and where emulated
    // calls are recorded (when the snapshots are being made).
    VideoRomStart start_mode = VideoRomStart::Snapshot;
    SnapshotRecording* recording = nullptr;
};

}  // namespace pc::firmware
