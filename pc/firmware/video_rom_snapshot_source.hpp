#pragma once
// Turns recorded power-on calls into the C++ source of the built-in
// snapshot table, at build time.
#include <string>

#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/result.hpp"

namespace pc::firmware {

// Adds the calls of `from` to `into`, leaving out each call that `into`
// holds already with the same key, inputs and effect.
void merge_recording(SnapshotRecording& into, const SnapshotRecording& from);

// A source file that defines built_in_video_rom_snapshots() as `recording`.
std::string snapshot_source(const SnapshotRecording& recording);

// A recording as bytes, for the build step that merges the recordings of
// each program into the table, and back (read by the same build that wrote
// it). Reading fails when the bytes are not a whole recording.
std::string recording_bytes(const SnapshotRecording& recording);
Result<SnapshotRecording, std::string> recording_from_bytes(const std::string& bytes);

}  // namespace pc::firmware
