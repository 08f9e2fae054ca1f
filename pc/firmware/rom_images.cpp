#include "pc/firmware/rom_images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

constexpr uint32_t rom_area_start = uint32_t(layout::video_rom_segment) * 16;  // C0000h
constexpr uint32_t system_rom_size = 0x20000;                                  // 128 KiB
constexpr uint32_t system_rom_start = memory_size - system_rom_size;           // E0000h
constexpr uint32_t video_rom_room = system_rom_start - rom_area_start;

enum class ImagePart { Start, End };

// Reads at most `limit` bytes from the start or the end of the file at
// `path`; empty when the file cannot be read.
std::vector<uint8_t> read_image(const std::string& path, uint32_t limit, ImagePart part) {
    std::vector<uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const off_t size = info.st_size < off_t(limit) ? info.st_size : off_t(limit);
        const off_t first = part == ImagePart::End ? info.st_size - size : 0;
        bytes.resize(size_t(size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done,
                                      first + off_t(done));
            if (got <= 0) break;
            done += size_t(got);
        }
        bytes.resize(done);
    }
    close(fd);
    return bytes;
}

void fill_empty_sockets() {
    const std::vector<uint8_t> empty(memory_size - rom_area_start, 0xFF);
    load_bytes(rom_area_start, empty);
}

}  // namespace

std::string video_rom_path(const MachineDescription& description) {
    if (description.video && description.video->rom) return *description.video->rom;
    return default_video_rom_path;
}

void map_rom_images(const MachineDescription& description) {
    fill_empty_sockets();

    // A video ROM starts at C0000h; an image too large for the room below
    // the system firmware is cut at its end rather than laid over it.
    const std::vector<uint8_t> video =
        read_image(video_rom_path(description), video_rom_room, ImagePart::Start);
    load_bytes(rom_area_start, video);

    // The system firmware ends at the top of the first MiB, its reset
    // vector at FFFF0h.
    const std::vector<uint8_t> system =
        read_image(system_rom_path, system_rom_size, ImagePart::End);
    load_bytes(memory_size - uint32_t(system.size()), system);

    protect_rom(rom_area_start, memory_size - rom_area_start, true);
}

}  // namespace pc::firmware
