// Build step: powers the stand-in on with each video ROM image named on
// the command line, in each text mode a screen can start in, runs ADAPTID's
// steps on it with the screen and with redirected output (the two lay its
// buffer at different places), records the ROM's calls and writes them as
// the source of the built-in snapshot table.
//   make_video_rom_snapshots OUTPUT.cpp IMAGE...
// An image that is missing or does not start gets no snapshot; the table
// is then empty for it and power-on emulates.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/program.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/video_rom_snapshot_source.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "runner/program_run.hpp"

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
        std::fprintf(stderr, "usage: make_video_rom_snapshots OUTPUT.cpp IMAGE...\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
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
    // Written beside the output and renamed over it, so that an interrupted
    // build never leaves half a table.
    const std::filesystem::path partial = output.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << pc::firmware::snapshot_source(all);
        if (!file.flush()) {
            std::fprintf(stderr, "make_video_rom_snapshots: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::fprintf(stderr, "make_video_rom_snapshots: cannot write %s: %s\n", output.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::printf("make_video_rom_snapshots: %zu calls, %zu bytes\n", all.calls.size(), all.pool.size());
    return 0;
}
