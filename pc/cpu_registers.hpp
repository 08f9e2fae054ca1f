/*
 * Holds the sixteen-bit registers as plain values that start at zero. The byte halves are not
 * stored: they are cut out of their word and merged back into it, so a write to one half shows in
 * the word at once and leaves the other half as it was.
 */
#pragma once
// The processor's registers as a service sees them on entry and leaves
// them on return.
#include <cstdint>

namespace pc {

struct CpuRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0;
    uint16_t flags = 0;
    uint16_t ds = 0, es = 0;

    uint8_t al() const { return ax & 0xFF; }
    uint8_t ah() const { return ax >> 8; }
    uint8_t bl() const { return bx & 0xFF; }
    uint8_t bh() const { return bx >> 8; }
    uint8_t cl() const { return cx & 0xFF; }
    uint8_t ch() const { return cx >> 8; }
    uint8_t dl() const { return dx & 0xFF; }
    uint8_t dh() const { return dx >> 8; }
    void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
    // With ax = 0x1234, set_ah(0x56) keeps the low 0x34 and gives 0x5634.
    void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
    void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
    void set_bh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
    void set_dl(uint8_t v) { dx = (dx & 0xFF00) | v; }

    bool operator==(const CpuRegisters&) const = default;

    static constexpr uint16_t carry = 0x0001;
    bool carry_set() const { return flags & carry; }
    void set_carry(bool on) { flags = on ? (flags | carry) : (flags & ~carry); }
};

}  // namespace pc
