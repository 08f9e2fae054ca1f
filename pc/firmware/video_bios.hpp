#pragma once
// The video firmware: interrupt 10h, answered by a video ROM image on the
// emulated processor or by the modelled firmware.
#include <optional>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/firmware/video_model.hpp"

namespace pc::firmware {

class VideoFirmware {
public:
    // Made after the memory map is laid: it chooses the ROM or the model
    // and readies it (a ROM's own start is the machine's to call).
    explicit VideoFirmware(const MachineDescription& description);

    // True when a video ROM image answers interrupt 10h (it must be
    // powered on); false when the modelled firmware does.
    bool rom_answers() const { return rom_answers_; }

    // The firmware's own video entry at F000h.
    void interrupt(CpuRegisters& registers);

    // The modelled firmware answers from now on.
    void use_model(const std::optional<VideoDescription>& video);
    const VideoModel* model() const { return model_ ? &*model_ : nullptr; }

private:
    bool rom_answers_ = false;
    std::optional<VideoModel> model_;
};

// On the machine that is on.
void video_interrupt(CpuRegisters& registers);
bool video_rom_answers();

}  // namespace pc::firmware
