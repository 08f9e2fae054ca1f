// What the video ROM costs inside one process: its power-on, emulated
// (instructions, which do not vary, and time) and from the build's
// snapshot, and each interrupt 10h call that ADAPTID makes, for each
// image, beside the modelled firmware.
//
// Built and run by bench/adaptid.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/console.hpp"
#include "pc/cpu_registers.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "pc/machine.hpp"

// The console layer's error report names the program.
const char module_name[9] = "BENCH   ";

namespace {

// At most; fewer where the run's guest work would not last for them all.
constexpr uint64_t calls = 2000;

// With an empty `rom` and `modelled` false, the video description keeps its default, which main
// measures as the built-in PC. Otherwise it is assigned first, because the lines after it reach
// into it through the arrow.
pc::MachineDescription machine(const std::string& rom, bool modelled) {
    pc::MachineDescription description;
    description.screen = pc::ScreenDescription{};  // virtual: leave the terminal alone
    if (!rom.empty() || modelled) description.video = pc::VideoDescription{};
    if (!rom.empty()) description.video->rom = rom;
    if (modelled) description.video->vbe = pc::VbeDescription{};
    return description;
}

pc::CpuRegisters request(uint16_t ax) {
    pc::CpuRegisters registers;
    registers.ax = ax;
    // ES:DI = 2000:0100, linear address 20100h, is where the 4F00h call is told to put its
    // information block.
    registers.es = 0x2000;
    registers.di = 0x0100;
    return registers;
}

// Instructions of one call and the mean time of up to `calls` calls. A
// machine's guest work is bounded as a whole, as a run's is: an emulated
// ROM's calls take half of what is left, so that the next measure has
// room too.
void measure_call(pc::Machine& machine, const char* name, uint16_t ax) {
    pc::firmware::GuestCpu& cpu = machine.guest_cpu();
    pc::CpuRegisters once = request(ax);
    const uint64_t before = cpu.instructions_total();
    const uint64_t spent_before = cpu.work_spent();
    machine.interrupts().raise(0x10, once);
    const uint64_t instructions = cpu.instructions_total() - before;
    const uint64_t per_call = cpu.work_spent() - spent_before;
    const uint64_t left = pc::firmware::guest_work_per_run - cpu.work_spent();
    const uint64_t rounds = per_call ? std::min(calls, left / per_call / 2) : calls;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < rounds; ++i) {
        pc::CpuRegisters registers = request(ax);
        machine.interrupts().raise(0x10, registers);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-28s %9llu instructions %9.2f us (%llu calls)\n", name, (unsigned long long)instructions,
                rounds ? seconds / double(rounds) * 1e6 : 0.0, (unsigned long long)rounds);
}

// The ROM's power-on emulated, then from the build's snapshot.
void measure_power_on(const std::string& rom) {
    for (const auto how : {pc::firmware::VideoRomStart::Emulate, pc::firmware::VideoRomStart::Snapshot}) {
        // Each way of starting gets a machine of its own, so the second start does not build on
        // the first.
        pc::Machine powered(machine(rom, false), {}, {how});
        const auto& costs = powered.firmware().video().rom_costs();
        // A failed start ends this comparison only; the caller still goes on to time its calls.
        if (costs.failed) { std::printf("  the ROM did not start\n"); return; }
        if (how == pc::firmware::VideoRomStart::Emulate) {
            std::printf("  %-28s %9llu instructions\n", "initialisation (C000:0003)",
                        (unsigned long long)costs.initialisation_instructions);
            std::printf("  %-28s %9llu instructions\n", "mode set", (unsigned long long)costs.mode_set_instructions);
            std::printf("  %-28s %9llu instructions %9.3f ms\n", "power-on emulated",
                        (unsigned long long)(costs.initialisation_instructions + costs.mode_set_instructions),
                        costs.power_on_seconds * 1e3);
        } else {
            std::printf("  %-28s %9d of 2 calls   %9.3f ms\n", "power-on from the snapshot", costs.replayed_calls,
                        costs.power_on_seconds * 1e3);
        }
    }
}

void measure(const char* title, const std::string& rom, bool modelled) {
    std::printf("%s\n", title);
    // The modelled firmware is measured without a ROM image, so it has no ROM power-on to compare.
    if (!modelled) measure_power_on(rom);
    pc::Machine powered(machine(rom, modelled), {});
    pc::CpuRegisters first = request(0x1A00);
    // The clock starts once the machine is built, so construction is not counted. This call must
    // come before measure_call, whose own calls would otherwise be the first.
    const auto start = std::chrono::steady_clock::now();
    powered.interrupts().raise(0x10, first);
    const double first_call = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-28s %9.3f ms\n", "first call, power-on included", first_call * 1e3);
    measure_call(powered, "1A00h display combination", 0x1A00);
    measure_call(powered, "4F00h VBE information", 0x4F00);
}

}  // namespace

int main(int argc, char** argv) {
    // Without the emulator, images named on the command line are skipped as well.
    if (!pc::firmware::guest_emulator_built()) {
        std::printf("built without the x86 emulator: only the modelled firmware runs\n");
    } else {
        measure("stdvga image (the built-in PC)", "", false);
        // Each argument serves as both the heading and the ROM to load.
        for (int i = 1; i < argc; ++i) measure(argv[i], argv[i], false);
    }
    measure("modelled firmware", "", true);
    return 0;
}
