/*
 * Converts all 256 glyphs once, at construction, so that a later lookup is only an index; under
 * UTF-8 the table stays empty and lookups go straight to the CP437 glyphs.
 */
#include "pc/screen/terminal_glyphs.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include "pc/base/cp437.hpp"

namespace pc::terminal {

namespace {

bool is_utf8(const char* character_set) {
    return strcasecmp(character_set, "UTF-8") == 0 || strcasecmp(character_set, "UTF8") == 0;
}

// The glyph in `to`'s character set; empty when it has none.
std::string converted(iconv_t to, std::string_view glyph) {
    // One descriptor serves all the codes, so shift state left by a failed conversion must not
    // reach the next.
    iconv(to, nullptr, nullptr, nullptr, nullptr);
    char in[8], out[16];
    glyph.copy(in, sizeof in);
    char* from = in;
    char* into = out;
    size_t in_left = glyph.size(), out_left = sizeof out;
    // A positive result, iconv's count of inexact conversions, still passes.
    if (iconv(to, &from, &in_left, &into, &out_left) == size_t(-1) || in_left != 0) return {};
    // A character set that keeps a shift state ends it after the glyph.
    if (iconv(to, nullptr, nullptr, &into, &out_left) == size_t(-1)) return {};
    return std::string(out, size_t(into - out));
}

}  // namespace

TerminalGlyphs TerminalGlyphs::for_environment() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (!locale) return TerminalGlyphs("ANSI_X3.4-1968");
    const TerminalGlyphs glyphs(nl_langinfo_l(CODESET, locale));
    // Freed only now, as the character set's name may lie in the locale's own storage.
    freelocale(locale);
    return glyphs;
}

TerminalGlyphs::TerminalGlyphs(const char* character_set) : utf8_(is_utf8(character_set)) {
    if (utf8_) return;
    const iconv_t to = iconv_open(character_set, "UTF-8");
    for (int code = 0; code < 256; ++code) {
        std::string& glyph = converted_[size_t(code)];
        if (to != iconv_t(-1)) glyph = converted(to, cp437_glyph(uint8_t(code)));
        if (glyph.empty()) glyph = std::string(1, cp437_ascii_stand_in(uint8_t(code)));
    }
    if (to != iconv_t(-1)) iconv_close(to);
}

// Outside UTF-8 the view points into this object and must not outlive it.
std::string_view TerminalGlyphs::glyph(uint8_t code) const {
    return utf8_ ? cp437_glyph(code) : std::string_view(converted_[code]);
}

}  // namespace pc::terminal
