/*
 * Translates between code page 437 bytes and text a present-day terminal can show. Two constant
 * tables indexed by the code hold the UTF-8 glyph and its ASCII substitute, so going from code to
 * text is a plain lookup. The way back walks UTF-8 text one character at a time and searches the
 * same glyph table, so both directions agree on what a code looks like.
 */
#include "pc/base/cp437.hpp"

#include <array>

namespace pc {

namespace {

// Code 0 shows as a blank, 01h-1Fh and 7Fh as the graphic symbols the PC's
// character generator draws for them. Each glyph is at most three bytes,
// none of them NUL, kept in place (no pointers the loader would have to
// relocate at every start).
constexpr char glyphs[256][4] = {
    "\x20", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    "\x20", "\x21", "\x22", "\x23", "\x24", "\x25", "\x26", "\x27",
    "\x28", "\x29", "\x2a", "\x2b", "\x2c", "\x2d", "\x2e", "\x2f",
    "\x30", "\x31", "\x32", "\x33", "\x34", "\x35", "\x36", "\x37",
    "\x38", "\x39", "\x3a", "\x3b", "\x3c", "\x3d", "\x3e", "\x3f",
    "\x40", "\x41", "\x42", "\x43", "\x44", "\x45", "\x46", "\x47",
    "\x48", "\x49", "\x4a", "\x4b", "\x4c", "\x4d", "\x4e", "\x4f",
    "\x50", "\x51", "\x52", "\x53", "\x54", "\x55", "\x56", "\x57",
    "\x58", "\x59", "\x5a", "\x5b", "\x5c", "\x5d", "\x5e", "\x5f",
    "\x60", "\x61", "\x62", "\x63", "\x64", "\x65", "\x66", "\x67",
    "\x68", "\x69", "\x6a", "\x6b", "\x6c", "\x6d", "\x6e", "\x6f",
    "\x70", "\x71", "\x72", "\x73", "\x74", "\x75", "\x76", "\x77",
    "\x78", "\x79", "\x7a", "\x7b", "\x7c", "\x7d", "\x7e", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

// One ASCII character per code, for a terminal whose character set lacks
// a glyph: printable ASCII as itself, letters without their accents, box
// drawing as + - | =, shades and blocks as . : # _ | ~ (docs/character-set.md).
constexpr char ascii_stand_ins[257] =
    " oO*****#o#*****"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||~"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

}  // namespace

// The view ends at the entry's first NUL, so it spans one to three bytes. It points into the
// constant table and stays valid for the whole run.
std::string_view cp437_glyph(uint8_t code) { return glyphs[code]; }

// The table has 16 rows of 16 characters, so each value a uint8_t can take has an entry; the 257th
// is the closing NUL.
char cp437_ascii_stand_in(uint8_t code) { return ascii_stand_ins[code]; }

// All or nothing: one character without a code discards the bytes gathered so far. Empty text is a
// success and gives an empty string, not nullopt.
std::optional<std::string> cp437_from_utf8(std::string_view text) {
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // 7Fh is left out because its glyph is a graphic symbol. A raw 7Fh or a control character
        // such as a newline goes on to the search, matches no glyph and is refused.
        if (lead >= 0x20 && lead < 0x7F) {
            bytes.push_back(char(lead));
            ++i;
            continue;
        }
        // The lead byte's high bits give the length: C3h starts two bytes, E2h three, F0h four. A
        // continuation byte such as 82h cannot start a character and gives 0.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The second test refuses a character cut off by the end of the text, which substr would
        // otherwise shorten without notice.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // Continuation bytes need no check of their own, since a malformed sequence equals no
        // glyph in the table.
        const std::string_view character = text.substr(i, length);
        bool found = false;
        // Code 0 is skipped because it shares its blank with 20h, so the result never holds a NUL
        // byte. The UTF-8 pair C3h A9h, "é", is found at code 82h.
        for (int code = 1; code < 256; ++code) {
            if (std::string_view(glyphs[size_t(code)]) == character) {
                // Where char is signed, codes from 80h up are stored as negative values; go
                // through unsigned char before using one as a number.
                bytes.push_back(char(code));
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
        i += length;
    }
    return bytes;
}

}  // namespace pc
