#pragma once
// A Windows file attribute word (NTFS's own, or the one an SMB server
// keeps) that a driver shows as a 4-byte extended attribute of each file.
// Read-only, hidden, system and archive are its bits 01h, 02h, 04h and
// 20h, as in DOS's byte; "normal" (80h) stands for no attribute at all
// and never comes together with another bit.
#include <cstdint>
#include <optional>

#include "pc/dos/attribute_store.hpp"

namespace pc::dos {

class WindowsWordStore final : public AttributeStore {
public:
    enum class ByteOrder { Big, Machine };
    WindowsWordStore(const char* name, ByteOrder order) : name_(name), order_(order) {}

    std::optional<uint32_t> entry_word(const EntrySeen& entry, EntryXattr& xattr) const override;
    std::optional<uint32_t> handle_word(int handle, bool path_only) const override;
    bool write_word(int handle, uint32_t word) const override;
    // With none of the four and nothing else left: "normal".
    uint32_t word_with(uint32_t word, uint8_t wanted) const override;
    // "Normal" or not, a word without other bits says the same.
    bool same_word(uint32_t a, uint32_t b) const override;

private:
    std::optional<uint32_t> word_from(long got, const uint8_t (&bytes)[4]) const;

    const char* name_;
    ByteOrder order_;
};

}  // namespace pc::dos
