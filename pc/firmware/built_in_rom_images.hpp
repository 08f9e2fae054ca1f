#pragma once
// The built-in PC's two ROM images, put into the program by the build:
// each starts on a page of its own and is padded with FFh to a page end
// (as an empty socket reads), so that its pages of the program's file can
// be moved where it is laid. Between them lies the rest of the video ROM's
// room, FFh, so that the three lie in the program's file as they lie in
// the machine's memory.
#include <cstdint>
#include <span>

namespace pc::firmware {

std::span<const uint8_t> built_in_video_rom();
std::span<const uint8_t> built_in_option_room();  // empty when the video ROM fills its room
std::span<const uint8_t> built_in_system_rom();

}  // namespace pc::firmware
