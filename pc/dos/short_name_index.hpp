#pragma once
// Which entry of a listing has a short name: one table of entry numbers,
// open addressing over the names the entries hold themselves, so that a
// directory of any size is indexed in one allocation, with no node per
// name. A name is entered once; a second entry of the same name is left
// out (the first keeps it).
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/dos/dos_names.hpp"

namespace pc::dos {

class ShortNameIndex {
public:
    // Indexes entries 0 to count - 1; `name_of(i)` is entry i's name.
    template <typename NameOf>
    void build(uint32_t count, NameOf name_of) {
        size_t room = 16;
        shift_ = 60;
        while (room < size_t(count) * 2) {
            room *= 2;
            --shift_;
        }
        slots_.assign(room, empty);
        for (uint32_t i = 0; i < count; ++i) {
            const ShortName& name = name_of(i);
            size_t at = first_slot(name);
            while (slots_[at] != empty && name_of(slots_[at]) != name) at = (at + 1) & (slots_.size() - 1);
            if (slots_[at] == empty) slots_[at] = i;
        }
    }

    template <typename NameOf>
    std::optional<uint32_t> find(const ShortName& name, NameOf name_of) const {
        if (slots_.empty()) return std::nullopt;
        for (size_t at = first_slot(name); slots_[at] != empty; at = (at + 1) & (slots_.size() - 1))
            if (name_of(slots_[at]) == name) return slots_[at];
        return std::nullopt;
    }

private:
    static constexpr uint32_t empty = UINT32_MAX;
    // The hash's top bits, spread once more: its low bits alone vary
    // little between names that share their first characters.
    size_t first_slot(const ShortName& name) const {
        return size_t((uint64_t(ShortNameHash{}(name)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::vector<uint32_t> slots_;  // a power of two, at most half of them used
    unsigned shift_ = 60;          // 64 less the bits of a slot's number
};

}  // namespace pc::dos
