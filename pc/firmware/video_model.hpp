#pragma once
// The modelled video firmware: display combination (1A00h) and VBE
// controller information (4F00h) answered from the machine description,
// or as the built-in PC's VGA when the description says nothing.
#include <optional>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::firmware {

// `video` is the description's "video" key, if any.
void start_video_model(const std::optional<VideoDescription>& video);

// Answers the two functions; every other call comes back unchanged.
void modelled_video_interrupt(CpuRegisters& registers);

}  // namespace pc::firmware
