#include "pc/firmware/video_bios.hpp"

#include <cstdio>

#include "pc/firmware/rom_images.hpp"
#include "pc/printable.hpp"

namespace pc::firmware {

// Described answers ("combination", "vbe") come from the modelled firmware,
// which reaches every outcome. Otherwise a mapped ROM image runs, when the
// emulator is built in; without an image the model answers as the built-in
// PC's VGA. A ROM the description names always runs, so that one that does
// not start shows as firmware without services.
VideoFirmware::VideoFirmware(const MachineDescription& description, Memory& memory, GuestCpu& cpu)
    : memory_(memory) {
    const bool described_answers =
        description.video && (description.video->combination || description.video->vbe);
    const bool rom_named = description.video && description.video->rom;
    if (!described_answers && guest_emulator_built() && (rom_named || video_rom_mapped(memory))) {
        rom_.emplace(cpu, video_rom_path(description));
        return;
    }
    if (rom_named && !described_answers)
        std::fprintf(stderr, "video ROM %s: this build has no x86 emulator; the modelled video firmware answers\n",
                     printable(video_rom_path(description)).c_str());
    use_model(description.video);
}

const VideoRomCosts& VideoFirmware::rom_costs() const {
    static const VideoRomCosts none;
    return rom_ ? rom_->costs() : none;
}

void VideoFirmware::use_model(const std::optional<VideoDescription>& video) {
    rom_.reset();
    model_.emplace(video, memory_);
}

void VideoFirmware::interrupt(CpuRegisters& registers) {
    if (model_) {
        model_->interrupt(registers);
        return;
    }
    rom_->service(registers);
}

}  // namespace pc::firmware
