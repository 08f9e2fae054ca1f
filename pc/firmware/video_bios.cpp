#include "pc/firmware/video_bios.hpp"

#include "pc/firmware/video_model.hpp"

namespace pc::firmware {

void start_video_bios(const MachineDescription& description) {
    start_video_model(description.video);
}

void video_interrupt(CpuRegisters& registers) { modelled_video_interrupt(registers); }

}  // namespace pc::firmware
