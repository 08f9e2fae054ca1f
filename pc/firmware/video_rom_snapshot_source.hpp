#pragma once
// Turns recorded power-on calls into the C++ source of the built-in
// snapshot table, at build time.
#include <string>

#include "pc/firmware/video_rom_snapshot.hpp"

namespace pc::firmware {

// Adds the calls of `from` to `into`, leaving out each call that `into`
// holds already with the same key, inputs and effect.
void merge_recording(SnapshotRecording& into, const SnapshotRecording& from);

// A source file that defines built_in_video_rom_snapshots() as `recording`.
std::string snapshot_source(const SnapshotRecording& recording);

}  // namespace pc::firmware
