#include "pc/firmware/video_model_rom.hpp"

#include <string>
#include <vector>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

// The last 256 bytes of the C000h segment: far above any VGA ROM image
// (those end below C000:A000), so a mapped image is never overlaid.
constexpr uint16_t data_offset = layout::modelled_video_data_offset;
constexpr uint32_t data_size = 0x10000 - data_offset;

constexpr uint16_t mode_numbers[] = {0x0100, 0x0101, 0x0103, 0x0105, 0x0110, 0x0111,
                                     0x0112, 0x0113, 0x0114, 0x0115, 0x0116, 0x0117,
                                     0x0118, 0xFFFF};

// Appends `text` closed by a zero byte; returns its offset in the segment.
uint16_t append_text(std::vector<uint8_t>& bytes, const std::string& text) {
    const auto at = uint16_t(data_offset + bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return at;
}

}  // namespace

ModelRomData lay_model_rom_data(Memory& memory) {
    std::vector<uint8_t> bytes;
    ModelRomData data;
    data.segment = layout::video_rom_segment;
    data.mode_list = uint16_t(data_offset + bytes.size());
    for (uint16_t mode : mode_numbers) {
        bytes.push_back(uint8_t(mode & 0xFF));
        bytes.push_back(uint8_t(mode >> 8));
    }
    data.oem_string = append_text(bytes, "Q7 stand-in VGA");
    data.vendor_name = append_text(bytes, "Q7");
    data.product_name = append_text(bytes, "Stand-in VGA");
    data.product_revision = append_text(bytes, "1.0");

    const uint32_t address = linear_address(data.segment, data_offset);
    memory.load(address, bytes);
    memory.protect(address, data_size, true);
    return data;
}

}  // namespace pc::firmware
