#pragma once
// The built-in PC's two ROM images, put into the program by the build:
// each starts on a page of its own and is padded with FFh to a page end
// (as an empty socket reads), so that its pages of the program's file can
// be moved where it is laid.
#include <cstdint>
#include <span>

namespace pc::firmware {

std::span<const uint8_t> built_in_video_rom();
std::span<const uint8_t> built_in_system_rom();

}  // namespace pc::firmware
