#pragma once
// The ROM area from C0000h to the top of the first MiB: the video ROM at
// C0000h and the system firmware in the top 128 KiB, both read-only; where
// no image is mapped the area reads FFh, as an empty ROM socket does.
#include <string>

#include "pc/description/machine_description.hpp"

namespace pc::firmware {

inline const std::string default_video_rom_path = "/usr/share/seabios/vgabios-stdvga.bin";
inline const std::string system_rom_path = "/usr/share/seabios/bios.bin";

// The video ROM image the description names, else the default one.
std::string video_rom_path(const MachineDescription& description);

void map_rom_images(const MachineDescription& description);

}  // namespace pc::firmware
