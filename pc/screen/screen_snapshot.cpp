// The screen snapshot a description asks for, written at the end of a run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "pc/screen/cp437.hpp"
#include "pc/screen/screen_snapshot.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

std::string write_screen_snapshot(const std::string& path) {
    const ScreenSize size = text_screen_size();
    uint8_t row = 0, column = 0;
    hardware_cursor(row, column);
    nlohmann::json lines = nlohmann::json::array();
    nlohmann::json attributes = nlohmann::json::array();
    for (uint8_t r = 1; r <= size.rows; ++r) {
        std::string text, colours;
        for (uint8_t c = 1; c <= size.columns; ++c) {
            const uint8_t character = cell_character(r, c);
            if (character >= 0x20 && character < 0x7F) text.push_back(char(character));
            else text += cp437_glyph(character);
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", cell_attribute(r, c));
            colours += hex;
        }
        lines.push_back(text);
        attributes.push_back(colours);
    }
    nlohmann::json snapshot = {{"columns", size.columns}, {"rows", size.rows},
                               {"cursor", {row, column}}, {"lines", lines}, {"attributes", attributes}};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::string("cannot be written: ") + std::strerror(errno);
    const std::string text = snapshot.dump(1) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = errno;
    // A full disk may show only when the buffered bytes go out at the close.
    if (std::fclose(file) != 0 || !written)
        return std::string("cannot be written: ") + std::strerror(written ? errno : write_error);
    return {};
}

}  // namespace pc
