/*
 * Carries recordings from the programs that make them to the built-in table. A recording is
 * written out as bytes and read back, several are merged without duplicates, and the result is
 * printed as C++ source. Since offsets and indices count from the start of their own recording,
 * comparing two calls goes through each one's table, and merging copies the bytes and rewrites the
 * positions. The byte form and the source form both depend on the member order of the snapshot
 * types.
 */
#include "pc/firmware/video_rom_snapshot_source.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "pc/hex.hpp"

namespace pc::firmware {

namespace {

std::span<const uint8_t> bytes_of(const SnapshotTable& table, const SnapshotRun& run) {
    return table.pool.subspan(run.pool_offset, run.size);
}

// Pool offsets are not compared, since equal bytes may lie elsewhere in another pool. The address
// and the bytes decide, and runs of different length are unequal.
bool same_runs(const SnapshotTable& a, uint32_t a_first, uint32_t a_count, const SnapshotTable& b,
               uint32_t b_first, uint32_t b_count) {
    if (a_count != b_count) return false;
    for (uint32_t i = 0; i < a_count; ++i) {
        const SnapshotRun& x = a.runs[a_first + i];
        const SnapshotRun& y = b.runs[b_first + i];
        if (x.address != y.address || !std::ranges::equal(bytes_of(a, x), bytes_of(b, y))) return false;
    }
    return true;
}

bool same_ports(const SnapshotTable& a, uint32_t a_offset, const SnapshotTable& b, uint32_t b_offset) {
    return std::ranges::equal(a.pool.subspan(a_offset, video_port_state_size),
                              b.pool.subspan(b_offset, video_port_state_size));
}

// The instruction count is left out: two calls that differ only there count as the same.
bool same_call(const SnapshotTable& a, const SnapshotCall& x, const SnapshotTable& b, const SnapshotCall& y) {
    return x.entry == y.entry && x.registers_in == y.registers_in && x.registers_out == y.registers_out &&
           same_ports(a, x.ports_before, b, y.ports_before) && same_ports(a, x.ports_after, b, y.ports_after) &&
           same_runs(a, x.first_input, x.input_count, b, y.first_input, y.input_count) &&
           same_runs(a, x.first_output, x.output_count, b, y.first_output, y.output_count);
}

// `bytes` must not lie in `into`'s own pool, whose storage may move as it grows.
uint32_t copy_bytes(SnapshotRecording& into, std::span<const uint8_t> bytes) {
    const uint32_t offset = uint32_t(into.pool.size());
    into.pool.insert(into.pool.end(), bytes.begin(), bytes.end());
    return offset;
}

// The runs are appended in their old order, so the returned index with the unchanged count finds
// them again. Only their pool offsets are new.
uint32_t copy_runs(SnapshotRecording& into, const SnapshotTable& from, uint32_t first, uint32_t count) {
    const uint32_t at = uint32_t(into.runs.size());
    for (const SnapshotRun& run : from.runs.subspan(first, count))
        into.runs.push_back({run.address, copy_bytes(into, bytes_of(from, run)), run.size});
    return at;
}

std::string hex_literal(uint64_t value, int digits) { return "0x" + hex(value, digits); }

// A vector's elements as bytes, its count first.
template <typename Element>
void put_elements(std::string& bytes, const std::vector<Element>& elements) {
    // The elements are written as they lie in memory, which is allowed only for trivially copyable
    // types. The bytes therefore fit only a reader with the same type layout and byte order.
    static_assert(std::is_trivially_copyable_v<Element>);
    const uint64_t count = elements.size();
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    bytes.append(reinterpret_cast<const char*>(elements.data()), elements.size() * sizeof(Element));
}

// Takes off the front of `bytes` what put_elements wrote, so that the next vector can be read from
// there. After a failure the view may already have moved past the count, and the read has to be
// given up.
template <typename Element>
bool take_elements(std::string_view& bytes, std::vector<Element>& elements) {
    static_assert(std::is_trivially_copyable_v<Element>);
    uint64_t count = 0;
    if (bytes.size() < sizeof count) return false;
    std::memcpy(&count, bytes.data(), sizeof count);
    bytes.remove_prefix(sizeof count);
    // Dividing keeps a huge count from overflowing a product. With 30 bytes left and 12-byte runs,
    // 30 / 12 gives 2, so a count of 3 is refused before anything is allocated.
    if (count > bytes.size() / sizeof(Element)) return false;
    elements.resize(count);
    // Copied rather than read in place, because the text's bytes need not be aligned for the
    // element type.
    std::memcpy(elements.data(), bytes.data(), count * sizeof(Element));
    bytes.remove_prefix(count * sizeof(Element));
    return true;
}

constexpr std::string_view recording_mark = "Q7 video ROM calls\n";

// The words are positional initialisers, so their order must be that of CpuRegisters' members. The
// comma after the last one is valid C++.
std::string registers_source(const CpuRegisters& r) {
    std::string text = "{";
    for (const uint16_t word : {r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.flags, r.ds, r.es})
        text += hex_literal(word, 4) + ", ";
    return text + "}";
}

}  // namespace

void merge_recording(SnapshotRecording& into, const SnapshotRecording& from) {
    const SnapshotTable source = from.table();
    for (const SnapshotCall& call : from.calls) {
        // Taken anew for each call: adding one may move the vectors' storage and leave older spans
        // dangling. It also lets a call repeated within `from` be found the second time.
        const SnapshotTable known = into.table();
        if (std::ranges::any_of(known.calls, [&](const SnapshotCall& c) { return same_call(known, c, source, call); }))
            continue;
        // The entry, registers, counts and instruction total carry over as they are; the four
        // positions below are replaced by places in `into`.
        SnapshotCall copy = call;
        copy.ports_before = copy_bytes(into, source.pool.subspan(call.ports_before, video_port_state_size));
        copy.ports_after = copy_bytes(into, source.pool.subspan(call.ports_after, video_port_state_size));
        copy.first_input = copy_runs(into, source, call.first_input, call.input_count);
        copy.first_output = copy_runs(into, source, call.first_output, call.output_count);
        into.calls.push_back(copy);
    }
}

std::string snapshot_source(const SnapshotRecording& recording) {
    std::string text =
        "// Made at build time by make_video_rom_snapshots from the video ROM images\n"
        "// it ran; not to be edited.\n"
        "#include \"pc/firmware/video_rom_snapshot.hpp\"\n\n"
        "namespace pc::firmware {\n\n";
    // C++ has no arrays of zero length, so an empty recording gets the function alone, returning
    // an empty table.
    if (recording.calls.empty()) {
        return text + "SnapshotTable built_in_video_rom_snapshots() { return {}; }\n\n}  // namespace pc::firmware\n";
    }
    text += "namespace {\n\nconstexpr uint8_t pool[] = {";
    // A new line starts before every 24th byte: at index 0, 24, 48 and so on.
    for (size_t i = 0; i < recording.pool.size(); ++i)
        text += (i % 24 ? "" : "\n") + hex_literal(recording.pool[i], 2) + ",";
    text += "\n};\n\nconstexpr SnapshotRun runs[] = {\n";
    for (const SnapshotRun& run : recording.runs)
        text += "    {" + hex_literal(run.address, 5) + ", " + std::to_string(run.pool_offset) + ", " +
                std::to_string(run.size) + "},\n";
    text += "};\n\nconstexpr SnapshotCall calls[] = {\n";
    for (const SnapshotCall& call : recording.calls) {
        // These values initialise SnapshotCall by position, so a member added or moved there needs
        // the same change here.
        text += "    {{" + std::string(call.entry.interrupt ? "true" : "false") + ", " + hex_literal(call.entry.segment, 4) +
                ", " + hex_literal(call.entry.offset, 4) + "},\n";
        text += "     " + registers_source(call.registers_in) + ",\n";
        text += "     " + registers_source(call.registers_out) + ",\n";
        text += "     " + std::to_string(call.ports_before) + ", " + std::to_string(call.ports_after) + ", " +
                std::to_string(call.first_input) + ", " + std::to_string(call.input_count) + ", " +
                std::to_string(call.first_output) + ", " + std::to_string(call.output_count) + ", " +
                std::to_string(call.instructions) + "},\n";
    }
    text += "};\n\n}  // namespace\n\n"
            "SnapshotTable built_in_video_rom_snapshots() { return {calls, runs, pool}; }\n\n"
            "}  // namespace pc::firmware\n";
    return text;
}

std::string recording_bytes(const SnapshotRecording& recording) {
    std::string bytes(recording_mark);
    put_elements(bytes, recording.calls);
    put_elements(bytes, recording.runs);
    put_elements(bytes, recording.pool);
    return bytes;
}

Result<SnapshotRecording, std::string> recording_from_bytes(const std::string& bytes) {
    using Read = Result<SnapshotRecording, std::string>;
    std::string_view rest = bytes;
    if (!rest.starts_with(recording_mark)) return Read::failure("not a recording of video ROM calls");
    rest.remove_prefix(recording_mark.size());
    SnapshotRecording recording;
    // The vectors must be taken in the order recording_bytes put them. Bytes left after the pool
    // fail the read just as missing ones do.
    if (!take_elements(rest, recording.calls) || !take_elements(rest, recording.runs) ||
        !take_elements(rest, recording.pool) || !rest.empty())
        return Read::failure("a recording cut short or with bytes after it");
    return Read::success(std::move(recording));
}

}  // namespace pc::firmware
