/*
 * Puts back the effect of a recorded call into guest code, or runs the call on the emulator and
 * records it. A replay takes the first call whose key and input bytes equal the machine's present
 * state, then loads its outputs, port state and registers. A recording turns the emulator's access
 * log into runs over one byte pool, the form in which a replay reads them.
 */
#include "pc/firmware/video_rom_snapshot.hpp"

#include <algorithm>
#include <cstring>

#include "pc/memory.hpp"

namespace pc::firmware {

namespace {


// The pool must hold a whole VideoPortState from `pool_offset` on: the comparison takes its length
// from `state` alone.
bool ports_are(const SnapshotTable& table, uint32_t pool_offset, const VideoPortState& state) {
    return std::equal(state.begin(), state.end(), table.pool.begin() + pool_offset);
}

// Memory is compared as it stands: the runs never cross the top of the MiB.
bool inputs_match(const Memory& memory, const SnapshotTable& table, const SnapshotCall& call) {
    for (const SnapshotRun& run : table.runs.subspan(call.first_input, call.input_count))
        if (!memory.holds(run.address, table.pool.subspan(run.pool_offset, run.size))) return false;
    return true;
}

bool matches(const Memory& memory, const SnapshotTable& table, const SnapshotCall& call, const GuestEntry& entry,
             const CpuRegisters& registers, const VideoPortState& ports) {
    // The walk over the input runs comes last, so only a call whose entry, registers and ports
    // agree pays for it.
    return call.entry == entry && call.registers_in == registers &&
           ports_are(table, call.ports_before, ports) && inputs_match(memory, table, call);
}

// Appends to the pool and the runs every address of `log` that has `flag`,
// with `value_of(address)`, in runs of neighbouring addresses.
template <typename ValueOf>
uint32_t add_runs(SnapshotRecording& recording, const GuestAccessLog& log, uint8_t flag, ValueOf value_of) {
    uint32_t count = 0;
    // With only addresses 10, 11 and 14 flagged, this makes two runs, of sizes 2 and 1, and
    // returns 2.
    for (uint32_t address = 0; address < memory_size;) {
        if (!(log.flags[address] & flag)) {
            ++address;
            continue;
        }
        SnapshotRun run{address, uint32_t(recording.pool.size()), 0};
        while (address < memory_size && (log.flags[address] & flag)) {
            recording.pool.push_back(value_of(address));
            ++run.size;
            ++address;
        }
        recording.runs.push_back(run);
        ++count;
    }
    return count;
}

uint32_t add_to_pool(SnapshotRecording& recording, const VideoPortState& state) {
    const uint32_t offset = uint32_t(recording.pool.size());
    recording.pool.insert(recording.pool.end(), state.begin(), state.end());
    return offset;
}

GuestRun call_emulator(GuestCpu& cpu, const GuestEntry& entry, CpuRegisters& registers, uint64_t budget,
                       GuestAccessLog* log) {
    // The interrupt form pushes the flags before the return address, as a handler's IRET expects;
    // the far form pushes the return address alone.
    if (entry.interrupt) return cpu.call_interrupt(FarPointer{entry.segment, entry.offset}, registers, budget, log);
    return cpu.call_far(entry.segment, entry.offset, registers, budget, log);
}

}  // namespace

std::optional<GuestRun> replay_guest_call(GuestCpu& cpu, const SnapshotTable& table, const GuestEntry& entry,
                                          CpuRegisters& registers) {
    // Recorded calls ran on the emulator's own stack, not below a guest's.
    if (cpu.code_waiting()) return std::nullopt;
    Memory& memory = cpu.memory();
    const VideoPortState ports = cpu.ports().state();
    for (const SnapshotCall& call : table.calls) {
        if (!matches(memory, table, call, entry, registers, ports)) continue;
        // The machine changes only from here on, after every input has been compared, since an
        // output may overwrite an input.
        for (const SnapshotRun& run : table.runs.subspan(call.first_output, call.output_count))
            memory.load_changes(run.address, table.pool.subspan(run.pool_offset, run.size));
        VideoPortState after;
        std::copy_n(table.pool.begin() + call.ports_after, after.size(), after.begin());
        cpu.ports().set_state(after);
        registers = call.registers_out;
        GuestRun replayed;
        replayed.stop = GuestStop::Returned;
        return replayed;
    }
    return std::nullopt;
}

GuestRun emulate_guest_call(GuestCpu& cpu, const GuestEntry& entry, CpuRegisters& registers, uint64_t budget,
                            SnapshotRecording* recording) {
    // A call nested in waiting guest code runs on that code's stack, and a replay refuses such
    // calls, so it is not recorded.
    if (!recording || cpu.code_waiting()) return call_emulator(cpu, entry, registers, budget, nullptr);
    SnapshotCall call;
    call.entry = entry;
    // Copied before the run, which overwrites `registers` when the call returns.
    call.registers_in = registers;
    const VideoPortState ports_before = cpu.ports().state();

    GuestAccessLog log;
    const GuestRun run = call_emulator(cpu, entry, registers, budget, &log);
    // What a native service did for the guest is not in the log.
    if (run.stop != GuestStop::Returned || run.native_services > 0) return run;

    // Nothing is added before this point, so a call that is given up leaves the recording as it
    // was.
    call.registers_out = registers;
    call.ports_before = add_to_pool(*recording, ports_before);
    call.ports_after = add_to_pool(*recording, cpu.ports().state());
    // Each start index is read before its runs are added: with 5 runs present and 2 inputs, the
    // inputs start at 5 and the outputs at 7.
    call.first_input = uint32_t(recording->runs.size());
    call.input_count = add_runs(*recording, log, GuestAccessLog::input,
                                [&](uint32_t address) { return log.input_values[address]; });
    call.first_output = uint32_t(recording->runs.size());
    // Input values come from the log, as the call may have overwritten them; outputs are read from
    // memory now, which gives the last value of a byte written several times.
    call.output_count = add_runs(*recording, log, GuestAccessLog::written,
                                 [&](uint32_t address) { return cpu.memory().read(address); });
    call.instructions = run.instructions;
    recording->calls.push_back(call);
    return run;
}

}  // namespace pc::firmware
