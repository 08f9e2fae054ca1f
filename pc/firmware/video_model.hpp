#pragma once
// The modelled video firmware: display combination (1A00h) and VBE
// controller information (4F00h) answered from the machine description,
// or as the built-in PC's VGA when the description says nothing.
#include <optional>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/firmware/video_model_rom.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

class VideoModel {
public:
    // `video` is the description's "video" key, if any. Lays the texts
    // the information block points at into the video ROM's segment.
    VideoModel(const std::optional<VideoDescription>& video, Memory& memory);

    // Answers the two functions; every other call comes back unchanged.
    void interrupt(CpuRegisters& registers);

private:
    void read_display_combination(CpuRegisters& registers) const;
    void report_controller_information(CpuRegisters& registers);

    Memory& memory_;

    // Empty: firmware without the service.
    std::optional<CombinationDescription> combination_answer_;
    std::optional<VbeDescription> vbe_answer_;
    ModelRomData rom_data_;
};

}  // namespace pc::firmware
