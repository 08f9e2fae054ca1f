#include "pc/printable.hpp"

namespace pc {

std::string printable(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            shown += "\\x";
            shown += hex_digits[byte >> 4];
            shown += hex_digits[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace pc
