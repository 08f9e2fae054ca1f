// The video ROM's power-on put back from a snapshot made at build time:
// the same machine, byte for byte, as emulating it; and emulation again
// as soon as anything the ROM reads differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "adaptid/adapter_report.hpp"
#include "adaptid/vesa_probe.hpp"
#include "pc/cpu_registers.hpp"
#include "pc/firmware/video_ports.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/video_rom_snapshot.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

namespace {

using pc::firmware::VideoRomStart;

struct Image {
    std::string name, path;
    bool named;  // in the description, else the built-in PC's own
};

const Image images[] = {
    {"BuiltIn", "/usr/share/seabios/vgabios-stdvga.bin", false},
    {"Vgabios", "/usr/share/vgabios/vgabios.bin", true},
};

struct Machine {
    std::vector<uint8_t> memory;
    pc::firmware::VideoPortState ports;
};

// The whole MiB as guest code reads it, and the port model.
Machine machine_now(pc::Machine& machine) {
    std::vector<uint8_t> bytes(pc::memory_size);
    for (uint32_t at = 0; at < pc::memory_size; ++at) bytes[at] = machine.memory().read(at);
    return {std::move(bytes), machine.video_ports().state()};
}

// Where two machines differ first, for the failure message.
std::string first_difference(const Machine& a, const Machine& b) {
    for (uint32_t at = 0; at < pc::memory_size; ++at)
        if (a.memory[at] != b.memory[at]) {
            char text[64];
            std::snprintf(text, sizeof text, "memory at %05X: %02X against %02X", at, a.memory[at], b.memory[at]);
            return text;
        }
    return a.ports == b.ports ? "none" : "port state";
}

class VideoRomSnapshot : public q7test::MachineFixture {
protected:
    void SetUp() override {
        if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    }

    // A machine with `image`, `columns` and the output `output` ("console"
    // or "redirected"), its ROM started as `how` says at power-on; the
    // machine then, and after ADAPTID's own calls (its report goes to
    // `report`).
    Machine boot_and_ask(const Image& image, int columns, const std::string& output, VideoRomStart how,
                         Machine& after_calls, std::string& report) {
        std::string description = R"({"console": {"output": ")" + output + R"("}, "screen": {"columns": )" +
                                  std::to_string(columns) + "}";
        if (image.named) description += R"(, "video": {"rom": ")" + image.path + R"("})";
        boot(description + "}", {}, {how});
        EXPECT_TRUE(rom_costs().powered_on);
        EXPECT_FALSE(rom_costs().failed);
        // The timer tick count follows the host's clock; the ROM never
        // reads it, but two machines booted apart would differ there.
        const uint8_t ticks[4] = {};
        memory().load(0x46C, ticks);
        Machine after_power_on = machine_now(machine());
        EXPECT_EQ(run_steps(adaptid_calls), 0);
        after_calls = machine_now(machine());
        report = stream;
        return after_power_on;
    }

    static void adaptid_calls() {
        report_adapters();
        probe_vesa();
    }
};

struct Case {
    Image image;
    int columns;
    std::string output;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.image.name << " at " << c.columns << " columns, output " << c.output;
}

class SnapshotAgainstEmulation : public VideoRomSnapshot, public ::testing::WithParamInterface<Case> {};

TEST_P(SnapshotAgainstEmulation, SameMachineByteForByte) {
    const Case& c = GetParam();
    if (!std::filesystem::exists(c.image.path)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no " << c.image.path;
    if (pc::firmware::built_in_video_rom_snapshots().calls.empty()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without snapshots";

    Machine emulated_later, replayed_later;
    std::string emulated_report, replayed_report;
    const Machine emulated =
        boot_and_ask(c.image, c.columns, c.output, VideoRomStart::Emulate, emulated_later, emulated_report);
    EXPECT_EQ(rom_costs().replayed_calls, 0);
    EXPECT_GT(rom_costs().initialisation_instructions, 0u);

    const Machine replayed =
        boot_and_ask(c.image, c.columns, c.output, VideoRomStart::Snapshot, replayed_later, replayed_report);
    const auto& costs = rom_costs();
    EXPECT_EQ(costs.replayed_calls, 4) << "initialisation, mode set, 1A00h and 4F00h";
    EXPECT_EQ(costs.initialisation_instructions + costs.mode_set_instructions, 0u);

    EXPECT_TRUE(replayed.memory == emulated.memory && replayed.ports == emulated.ports)
        << "after power-on, first difference: " << first_difference(replayed, emulated);
    EXPECT_EQ(replayed_report, emulated_report);
    EXPECT_TRUE(replayed_later.memory == emulated_later.memory && replayed_later.ports == emulated_later.ports)
        << "after the calls, first difference: " << first_difference(replayed_later, emulated_later);
}

INSTANTIATE_TEST_SUITE_P(Images, SnapshotAgainstEmulation,
                         ::testing::Values(Case{images[0], 80, "console"}, Case{images[0], 40, "redirected"},
                                           Case{images[1], 80, "redirected"}, Case{images[1], 40, "console"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const Case& c = info.param;
                             return c.image.name + std::to_string(c.columns) + "Columns" +
                                    (c.output == "console" ? "OnTheScreen" : "Redirected");
                         });

// Something the ROM's initialisation reads differs from what the build
// recorded: the snapshot no longer applies, the ROM is emulated and the
// machine is what emulation makes of the change. Nothing outside the
// machine reaches its memory before the ROM starts; what can differ is the
// image itself.
struct Change {
    std::string name;
    int columns;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class ChangedInput : public VideoRomSnapshot, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedInput, FallsBackToEmulation) {
    const Change& change = GetParam();
    if (!std::filesystem::exists(images[0].path)) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no " << images[0].path;
    if (pc::firmware::built_in_video_rom_snapshots().calls.empty()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without snapshots";
    // The image's last byte, its checksum, which the initialisation reads
    // as it sums the image up.
    std::string bytes = q7test::read_file(images[0].path);
    bytes.back() = char(bytes.back() ^ 0x5A);
    const Image changed{"Changed", q7test::make_temp_directory() + "/rom.bin", true};
    q7test::write_file(changed.path, bytes);

    Machine machines[2], later[2];
    std::string reports[2];
    for (const VideoRomStart how : {VideoRomStart::Emulate, VideoRomStart::Snapshot}) {
        const int side = how == VideoRomStart::Snapshot;
        machines[side] = boot_and_ask(changed, change.columns, "redirected", how, later[side], reports[side]);
    }
    const auto& costs = rom_costs();
    EXPECT_LT(costs.replayed_calls, 4) << "not all of power-on, 1A00h and 4F00h";
    EXPECT_GT(costs.initialisation_instructions, 0u) << "the initialisation was not emulated";
    EXPECT_TRUE(machines[0].memory == machines[1].memory && machines[0].ports == machines[1].ports)
        << "first difference: " << first_difference(machines[1], machines[0]);
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_TRUE(later[0].memory == later[1].memory && later[0].ports == later[1].ports)
        << "after the calls, first difference: " << first_difference(later[1], later[0]);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChangedInput,
                         ::testing::Values(Change{"ImageByteAt80Columns", 80}, Change{"ImageByteAt40Columns", 40}),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

}  // namespace
