#pragma once
// The ROM area from C0000h to the top of the first MiB: the video ROM at
// C0000h and the system firmware in the top 128 KiB, both read-only; where
// no image is mapped the area reads FFh, as an empty ROM socket does.
#include <span>
#include <string>

#include "pc/description/machine_description.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

inline const std::string default_video_rom_path = Q7_DEFAULT_VIDEO_ROM;  // set by the build
inline const std::string system_rom_path = Q7_SYSTEM_ROM;  // set by the build

// The video ROM image the description names, else the default one.
std::string video_rom_path(const MachineDescription& description);

// `also` are other images built into the program to lay with them, in one
// look at the program's file.
void map_rom_images(Memory& memory, const MachineDescription& description,
                    std::span<const Memory::BuiltInImage> also = {});

// The same with the two image files named: the video ROM's first 128 KiB
// from C0000h, the system firmware's last 128 KiB ending at the top of the
// first MiB. A file that cannot be read leaves its area reading FFh.
void map_rom_images(Memory& memory, const std::string& video_path, const std::string& system_path);

}  // namespace pc::firmware
