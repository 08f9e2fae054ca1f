// Build step: merges the video ROM calls recorded for each program that
// calls the video firmware into the source of the built-in snapshot table.
//   make_video_rom_snapshots OUTPUT.cpp RECORDING...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/video_rom_snapshot_source.hpp"
#include "runner/whole_file.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_video_rom_snapshots OUTPUT.cpp RECORDING...\n");
        return 2;
    }
    pc::firmware::SnapshotRecording all;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const auto recording = pc::firmware::recording_from_bytes(bytes.str());
        if (!file || !recording.ok()) {
            std::fprintf(stderr, "make_video_rom_snapshots: %s: %s\n", argv[i],
                         file ? recording.error().c_str() : "cannot be read");
            return 1;
        }
        pc::firmware::merge_recording(all, recording.value());
    }
    if (!runner::write_whole_file("make_video_rom_snapshots", argv[1], pc::firmware::snapshot_source(all))) return 1;
    std::printf("make_video_rom_snapshots: %zu calls, %zu bytes\n", all.calls.size(), all.pool.size());
    return 0;
}
