// Build step: powers the stand-in on with each video ROM image named on
// the command line, in each text mode a screen can start in, runs the
// program it is linked with on it, with the screen and with redirected
// output (the two lay the program's buffers at different places), and
// writes the ROM's calls it recorded, the power-on's and the program's.
//   record_video_rom_calls_PROGRAM OUTPUT IMAGE...
// An image that is missing or does not start adds nothing.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/program.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/video_rom_snapshot_source.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "runner/program_run.hpp"
#include "runner/whole_file.hpp"

namespace {

pc::MachineDescription machine(const std::string& image, int columns, pc::StreamKind output) {
    pc::MachineDescription description;
    description.screen = pc::ScreenDescription{};  // virtual: leave the terminal alone
    description.screen->columns = columns;
    description.console.output = output;
    description.video = pc::VideoDescription{};
    description.video->rom = image;
    return description;
}

// The power-on and the program's calls, emulated and recorded; what the
// program prints goes nowhere. False when the ROM did not start.
bool record_run(pc::MachineDescription description, pc::firmware::SnapshotRecording& recording) {
    std::string printed;
    pc::firmware::VideoRomCosts costs;
    runner::run_program(std::move(description), {}, program_main,
                        {{pc::firmware::VideoRomStart::Emulate, &recording}, &printed, &costs});
    return !costs.failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: record_video_rom_calls_PROGRAM OUTPUT IMAGE...\n");
        return 2;
    }
    pc::firmware::SnapshotRecording all;
    for (int i = 2; i < argc && pc::firmware::guest_emulator_built(); ++i) {
        const std::string image = argv[i];
        if (!std::filesystem::is_regular_file(image)) continue;
        for (const int columns : {80, 40}) {
            for (const auto output : {pc::StreamKind::Console, pc::StreamKind::Redirected}) {
                pc::firmware::SnapshotRecording recording;
                if (record_run(machine(image, columns, output), recording))
                    pc::firmware::merge_recording(all, recording);
            }
        }
    }
    if (!runner::write_whole_file("record_video_rom_calls", argv[1], pc::firmware::recording_bytes(all))) return 1;
    return 0;
}
