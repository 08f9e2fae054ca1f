#pragma once
// The video firmware as a real VGA BIOS image, mapped at C0000h by the
// memory map and run on the emulated processor. The machine powers it on
// (its initialisation, then the text mode set); a snapshot made at build
// time makes that cheap where it matches.
#include <cstdint>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"

namespace pc {
class Display;
}

namespace pc::firmware {

// True when an image with the option ROM signature (55h AAh) is mapped.
bool video_rom_mapped(const Memory& memory);

enum class VideoRomStart {
    Snapshot,  // from a built-in snapshot where one matches, else emulated
    Emulate,   // always on the emulator
};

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

class VideoRom {
public:
    // `image_path` names the image in messages.
    VideoRom(GuestCpu& cpu, std::string image_path) : cpu_(cpu), path_(std::move(image_path)) {}

    // The ROM's power-on: its initialisation, then the text mode set, with
    // the screen kept as it was. Does nothing once the ROM is on (or failed).
    // `how` holds for the calls after it too; with a recording, every
    // emulated call that returns, then and later, is added to it.
    void power_on(VideoRomStart how, SnapshotRecording* recording = nullptr);

    // True when `handler` lies in the ROM image (once it is started).
    bool holds(FarPointer handler) const;

    // Interrupt 10h through a handler in the ROM. A ROM that could not be
    // started, or that failed in an earlier call, answers nothing: the
    // registers come back unchanged.
    void interrupt(FarPointer handler, CpuRegisters& registers);

    // The firmware's own video entry (F000h): the call goes to the handler
    // the ROM's initialisation set.
    void service(CpuRegisters& registers);

    // The display hears from here what each call is about to do to whole
    // rows of the screen (the cells it finds in video memory), and shows
    // what a call from the stand-in wrote once it returns.
    void tell(Display& display) { display_ = &display; }
    // Guest code outside the ROM has called its service, which runs next.
    void entered_by_guest(const CpuRegisters& registers);

    const VideoRomCosts& costs() const { return costs_; }

private:
    enum class Phase { Off, PoweringOn, Ready, Failed };

    void report(const std::string& problem);
    bool in_rom(FarPointer pointer) const;
    GuestRun call(const GuestEntry& entry, CpuRegisters& registers, uint64_t budget);
    void interrupt_as_told(FarPointer handler, CpuRegisters& registers);
    void initialise();

    GuestCpu& cpu_;
    std::string path_;
    Phase phase_ = Phase::Off;
    uint32_t size_ = 0;       // from its header, once started
    FarPointer own_handler_;  // where its initialisation pointed interrupt 10h
    VideoRomCosts costs_;
    // How this power-on and the calls after it run, and where emulated
    // calls are recorded (when the snapshots are being made).
    VideoRomStart start_mode_ = VideoRomStart::Snapshot;
    SnapshotRecording* recording_ = nullptr;
    Display* display_ = nullptr;
};

}  // namespace pc::firmware
