#pragma once
// Snapshots of the video ROM's calls. A call into the ROM (its
// initialisation, the text mode set, a video service) depends on nothing
// but the registers it gets, the port model's state and the bytes of
// memory it reads, its own code and the rest of its image included; so its
// whole effect (the bytes it leaves, the port state, the registers) can be
// recorded once, at build time, and put back whenever all of those match,
// instead of emulating a quarter of a million instructions at power-on.
// Anything that differs, down to one byte read, and the call runs on the
// emulator.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/firmware/video_ports.hpp"
#include "pc/firmware/x86emu_cpu.hpp"

namespace pc::firmware {

// Where a call enters the ROM: segment:offset, by a far call or as the
// INT instruction enters a handler.
struct GuestEntry {
    bool interrupt = false;
    uint16_t segment = 0, offset = 0;
    bool operator==(const GuestEntry&) const = default;
};

// Bytes at `address`, kept at `pool_offset` of the table's byte pool.
struct SnapshotRun {
    uint32_t address = 0;
    uint32_t pool_offset = 0;
    uint32_t size = 0;
};

// One recorded call. Its inputs are the bytes it read before writing them
// itself, with the values it saw; its outputs every byte it wrote, with
// the value it left there.
struct SnapshotCall {
    GuestEntry entry;
    CpuRegisters registers_in, registers_out;
    uint32_t ports_before = 0, ports_after = 0;  // pool offsets of VideoPortState bytes
    uint32_t first_input = 0, input_count = 0;   // into the runs
    uint32_t first_output = 0, output_count = 0;
    uint64_t instructions = 0;  // what the emulator ran for it
};

struct SnapshotTable {
    std::span<const SnapshotCall> calls;
    std::span<const SnapshotRun> runs;
    std::span<const uint8_t> pool;
};

// The same, being recorded.
struct SnapshotRecording {
    std::vector<SnapshotCall> calls;
    std::vector<SnapshotRun> runs;
    std::vector<uint8_t> pool;
    SnapshotTable table() const { return {calls, runs, pool}; }
};

// The snapshots made when the stand-in was built (none without the
// emulator or the image).
SnapshotTable built_in_video_rom_snapshots();

// Puts back the effect of the call in `table` that matches `entry`,
// `registers`, the port state and every input, and leaves the registers as
// the call did. Nothing when no call matches: nothing changed.
std::optional<GuestRun> replay_guest_call(GuestCpu& cpu, const SnapshotTable& table, const GuestEntry& entry,
                                          CpuRegisters& registers);

// Runs the call on the emulator; with a recording, a call that returns
// (and reaches no native service, which the recording could not follow)
// is added to it.
GuestRun emulate_guest_call(GuestCpu& cpu, const GuestEntry& entry, CpuRegisters& registers, uint64_t budget,
                            SnapshotRecording* recording);

}  // namespace pc::firmware
