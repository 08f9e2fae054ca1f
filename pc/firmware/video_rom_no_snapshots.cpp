// The snapshot table of a stand-in that has none: the program that makes
// the snapshots is linked with it, and so is a build without the emulator.
#include "pc/firmware/video_rom_snapshot.hpp"

namespace pc::firmware {

SnapshotTable built_in_video_rom_snapshots() { return {}; }

}  // namespace pc::firmware
