// The screen snapshot a description asks for, written at the end of a run.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "pc/screen/cp437.hpp"
#include "pc/screen/screen_snapshot.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc {

void write_screen_snapshot(const std::string& path) {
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
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << snapshot.dump(1) << "\n";
}

}  // namespace pc
