#include "pc/firmware/video_bios.hpp"

#include <cstdio>

#include "pc/firmware/rom_images.hpp"
#include "pc/machine.hpp"
#include "pc/firmware/video_model.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/printable.hpp"

namespace pc::firmware {

namespace {

bool rom_answers = false;

}  // namespace

// Described answers ("combination", "vbe") come from the modelled firmware,
// which reaches every outcome. Otherwise a mapped ROM image runs, when the
// emulator is built in; without an image the model answers as the built-in
// PC's VGA. A ROM the description names always runs, so that one that does
// not start shows as firmware without services.
void start_video_bios(const MachineDescription& description) {
    const bool described_answers =
        description.video && (description.video->combination || description.video->vbe);
    const bool rom_named = description.video && description.video->rom;
    rom_answers = !described_answers && guest_emulator_built() && (rom_named || video_rom_mapped());
    if (rom_answers) {
        start_video_rom(video_rom_path(description));
        return;
    }
    if (rom_named && !described_answers)
        std::fprintf(stderr, "video ROM %s: this build has no x86 emulator; the modelled video firmware answers\n",
                     printable(video_rom_path(description)).c_str());
    start_video_model(description.video);
}

bool video_rom_answers() { return rom_answers; }

void video_interrupt(CpuRegisters& registers) {
    if (rom_answers) {
        current_machine().complete_power_on();
        rom_video_service(registers);
    }
    else modelled_video_interrupt(registers);
}

}  // namespace pc::firmware
