#pragma once
// Samba's binary user.DOSATTRIB records, built byte by byte as Samba lays
// them out: the hex text with its NUL, aligned to 2; the version and the
// union's copy of it, aligned to 4; the version's fields, little-endian.
#include <cstdint>
#include <string>

namespace q7test {

inline void put_le(std::string& b, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(char(uint8_t(v >> (8 * i))));
}

inline void align_to(std::string& b, size_t to) {
    while (b.size() % to) b.push_back('\0');
}

// Versions 1 to 5 (any other number gets version 5's fields); `valid` is
// the valid-fields word of versions 3 to 5.
inline std::string samba_record(uint16_t version, uint32_t attributes, const std::string& hex_text,
                                uint32_t valid = 0x11) {
    std::string b = hex_text;
    b.push_back('\0');
    align_to(b, 2);
    put_le(b, version, 2);
    put_le(b, version, 2);
    align_to(b, 4);
    if (version != 1) put_le(b, version == 2 ? 0x1 : valid, 4);  // 2: flags (sticky write time)
    put_le(b, attributes, 4);
    if (version <= 3) {
        put_le(b, 0x55, 4);                     // ea size
        put_le(b, 0x1122334455667788ull, 8);    // size
        put_le(b, 0x99AABBCCDDEEFF00ull, 8);    // allocation size
        put_le(b, 0x01D4820E3EFDC7B0ull, 8);    // create time
        put_le(b, 0x01D4820E3EFDC7B1ull, 8);    // change time
        if (version == 2) {
            put_le(b, 0x01D4820E3EFDC7B5ull, 8);  // write time
            b += "name";
            b.push_back('\0');
        }
    } else if (version == 4) {
        put_le(b, 0x01D4820E3EFDC7B2ull, 8);    // itime
        put_le(b, 0x01D4820E3EFDC7B3ull, 8);    // create time
    } else {
        put_le(b, 0x01D4820E3EFDC7B4ull, 8);    // create time
    }
    return b;
}

}  // namespace q7test
