/*
 * Escapes text byte by byte in one pass, so a non-ASCII UTF-8 character becomes several escapes.
 */
#include "pc/printable.hpp"

#include "pc/hex.hpp"

namespace pc {

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            // Doubling keeps a literal \x0A in the text distinct from an escaped newline.
            shown += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            shown += "\\x" + hex(byte, 2);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace pc
