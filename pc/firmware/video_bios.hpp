#pragma once
// The video firmware: interrupt 10h, answered by a video ROM image on the
// emulated processor or by the modelled firmware.
#include <optional>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/firmware/video_model.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

class VideoFirmware {
public:
    // Made after the memory map is laid: it chooses the ROM or the model
    // and readies it (a ROM's own start is the machine's to call).
    VideoFirmware(const MachineDescription& description, Memory& memory, GuestCpu& cpu);

    // The video ROM image that answers interrupt 10h (it must be powered
    // on); null where the modelled firmware does.
    VideoRom* rom() { return rom_ ? &*rom_ : nullptr; }
    // The ROM's costs; all zero where the model answers.
    const VideoRomCosts& rom_costs() const;

    // The firmware's own video entry at F000h.
    void interrupt(CpuRegisters& registers);

    // The modelled firmware answers from now on.
    void use_model(const std::optional<VideoDescription>& video);

private:
    Memory& memory_;
    std::optional<VideoRom> rom_;
    std::optional<VideoModel> model_;
};

}  // namespace pc::firmware
