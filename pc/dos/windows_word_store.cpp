/*
 * Reads and writes a file's attribute word as an extended attribute, reached by directory entry or
 * by handle. Both reads end in word_from, which checks the length and applies the byte order;
 * write_word lays the bytes out in that same order. word_with works out a new word from an old one
 * without writing it.
 */
#include "pc/dos/windows_word_store.hpp"

#include <sys/xattr.h>

#include <cstring>

#include "pc/dos/directory_listing.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/entry_xattr.hpp"
#include "pc/dos/host_attributes.hpp"

namespace pc::dos {

namespace {

constexpr uint32_t dos_bits = attribute::changeable;
constexpr uint32_t normal = 0x80;

}  // namespace

std::optional<uint32_t> WindowsWordStore::word_from(long got, const uint8_t (&bytes)[4]) const {
    // A failed read (-1) or a value of another length gives no word, so a partly filled buffer is
    // not decoded.
    if (got != long(sizeof bytes)) return std::nullopt;
    if (order_ == ByteOrder::Big)
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::optional<uint32_t> WindowsWordStore::entry_word(const EntrySeen& entry, EntryXattr& xattr) const {
    uint8_t bytes[4]{};
    const DirectoryListing& directory = entry.directory;
    return word_from(xattr.read(directory.handle.get(), {directory.device, directory.inode}, entry.name,
                                entry.follow, name_, bytes, sizeof bytes),
                     bytes);
}

std::optional<uint32_t> WindowsWordStore::handle_word(int handle, bool path_only) const {
    uint8_t bytes[4]{};
    // Linux refuses fgetxattr on a handle opened as a path only, so that one is read through its
    // handle_path name.
    const ssize_t got = path_only ? getxattr(handle_path(handle).c_str(), name_, bytes, sizeof bytes)
                                  : fgetxattr(handle, name_, bytes, sizeof bytes);
    return word_from(got, bytes);
}

bool WindowsWordStore::write_word(int handle, uint32_t word) const {
    uint8_t bytes[4];
    if (order_ == ByteOrder::Big) {
        const uint8_t big[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        std::memcpy(bytes, big, sizeof bytes);
    } else {
        std::memcpy(bytes, &word, sizeof bytes);
    }
    return fsetxattr(handle, name_, bytes, sizeof bytes, 0) == 0;
}

uint32_t WindowsWordStore::word_with(uint32_t word, uint8_t wanted) const {
    // Bits outside the four and "normal" survive: 31h with hidden wanted gives 12h, while 21h with
    // nothing wanted leaves 0 and so becomes 80h.
    const uint32_t asked = (word & ~(dos_bits | normal)) | (wanted & dos_bits);
    return asked == 0 ? normal : asked;
}

bool WindowsWordStore::same_word(uint32_t a, uint32_t b) const { return (a & ~normal) == (b & ~normal); }

}  // namespace pc::dos
