#include "pc/firmware/rom_images.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "pc/base/regular_file.hpp"
#include "pc/firmware/built_in_rom_images.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

using layout::rom_area_start;
using layout::system_rom_start;
constexpr uint32_t system_rom_size = layout::system_rom_bytes;
constexpr uint32_t video_rom_room = system_rom_start - rom_area_start;
static_assert(system_rom_start + system_rom_size == memory_size);

// Lays at most `limit` bytes from the start or the end of the image file
// at `path` so that they begin at `address` (FileEnd::Start) or end at
// `address` (FileEnd::End); returns how many were laid, 0 when the file
// cannot be read or shrank meanwhile. The file is read, not mapped, and
// read straight into the machine's memory: both areas lie inside the
// first MiB, so no wrap can split them.
uint32_t lay_image(Memory& memory, const std::string& path, uint32_t limit, FileEnd end, uint32_t address) {
    const uint32_t start = end == FileEnd::Start ? address : address - limit;
    auto* room = reinterpret_cast<char*>(memory.raw() + start);
    const RegularFileLaid laid = read_regular_file_into(path, {room, limit}, end);
    return laid.ok() ? uint32_t(laid.value()) : 0;
}

// [start, end) holds no image: it reads FFh, stored byte for byte.
void fill_empty_socket(Memory& memory, uint32_t start, uint32_t end) {
    std::array<uint8_t, 4096> empty;
    empty.fill(0xFF);
    for (uint32_t at = start; at < end; at += uint32_t(empty.size()))
        memory.load(at, std::span<const uint8_t>(empty).first(std::min<size_t>(empty.size(), end - at)));
}

}  // namespace

std::string video_rom_path(const MachineDescription& description) {
    if (description.video && description.video->rom) return *description.video->rom;
    return default_video_rom_path;
}

namespace {

// The areas laid (the video ROM's size from C0000h, the system firmware's
// ending at the top of the first MiB), made ROM, the rest reading FFh.
void finish_rom_area(Memory& memory, uint32_t video_size, uint32_t system_size) {
    // Most of the option ROMs' room is empty: it reads FFh without a page
    // of its own until something is laid there.
    memory.leave_empty(rom_area_start + video_size, system_rom_start);
    fill_empty_socket(memory, system_rom_start, memory_size - system_size);
    memory.protect(rom_area_start, memory_size - rom_area_start, true);
}

}  // namespace

// The system firmware is always the program's own, and so is the video
// ROM unless the description names a file, which is read as named: the
// build put the images in the program's file, which cannot be written
// while it runs, so a run sees the images it was built with.
void map_rom_images(Memory& memory, const MachineDescription& description,
                    std::span<const Memory::BuiltInImage> also) {
    const auto system = built_in_system_rom().last(std::min<size_t>(built_in_system_rom().size(), system_rom_size));
    // In the order of their addresses, as they lie in the program's file.
    std::vector<Memory::BuiltInImage> built_in(also.begin(), also.end());
    uint32_t video_size = 0;
    if (description.video && description.video->rom) {
        video_size = lay_image(memory, *description.video->rom, video_rom_room, FileEnd::Start, rom_area_start);
    } else {
        const auto video = built_in_video_rom().first(std::min<size_t>(built_in_video_rom().size(), video_rom_room));
        built_in.push_back({rom_area_start, video});
        video_size = uint32_t(video.size());
        if (const auto room = built_in_option_room(); !room.empty() && video_size + room.size() == video_rom_room)
            built_in.push_back({rom_area_start + video_size, room});
    }
    built_in.push_back({memory_size - uint32_t(system.size()), system});
    memory.load_built_in(built_in);
    finish_rom_area(memory, video_size, uint32_t(system.size()));
}

void map_rom_images(Memory& memory, const std::string& video_path, const std::string& system_path) {
    // A video ROM starts at C0000h; an image too large for the room below
    // the system firmware is cut at its end rather than laid over it. The
    // system firmware ends at the top of the first MiB, its reset vector
    // at FFFF0h.
    const uint32_t video_size = lay_image(memory, video_path, video_rom_room, FileEnd::Start, rom_area_start);
    const uint32_t system_size = lay_image(memory, system_path, system_rom_size, FileEnd::End, memory_size);
    finish_rom_area(memory, video_size, system_size);
}

}  // namespace pc::firmware
