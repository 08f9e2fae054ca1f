#pragma once
// Numbers as the stand-in's messages and generated tables write them:
// upper-case hexadecimal digits, at least `digits` of them.
#include <cstdint>
#include <string>

namespace pc {

inline std::string hex(uint64_t value, int digits) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), hex_digits[value & 0xF]);
        value >>= 4;
    } while (value != 0 || int(text.size()) < digits);
    return text;
}

}  // namespace pc
