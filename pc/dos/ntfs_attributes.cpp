#include "pc/dos/ntfs_attributes.hpp"

#include <sys/xattr.h>

#include <array>
#include <cerrno>

#include "pc/dos/directory_listing.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/entry_xattr.hpp"
#include "pc/dos/host_attributes.hpp"

namespace pc::dos {

namespace {

// Big-endian on every machine, where system.ntfs_attrib has the byte
// order of the machine that mounted the drive (ntfs-3g) or little-endian
// (ntfs3).
constexpr const char* word_name = "system.ntfs_attrib_be";

// The bits a DOS program may set, at the same places in the NTFS word.
constexpr uint32_t dos_bits = attribute::changeable;
// NTFS's "normal": a file with no other attribute; never together with one.
constexpr uint32_t normal = 0x80;

using WordBytes = std::array<uint8_t, 4>;

std::optional<uint32_t> word_from(ssize_t got, const WordBytes& bytes) {
    if (got != ssize_t(bytes.size())) return std::nullopt;
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

WordBytes bytes_of(uint32_t word) {
    return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

// The word a change asks for: the four bits as wanted, "normal" exactly
// when no other bit is left, as NTFS keeps it.
uint32_t word_with(uint32_t word, uint8_t wanted) {
    const uint32_t asked = (word & ~(dos_bits | normal)) | (wanted & dos_bits);
    return asked == 0 ? normal : asked;
}

bool same_word(uint32_t a, uint32_t b) { return (a & ~normal) == (b & ~normal); }

std::optional<uint32_t> read_held(const HeldFile& held) {
    WordBytes bytes{};
    const ssize_t got = held.path_only
                            ? getxattr(handle_path(held.handle.get()).c_str(), word_name, bytes.data(), bytes.size())
                            : fgetxattr(held.handle.get(), word_name, bytes.data(), bytes.size());
    return word_from(got, bytes);
}

bool write_held(const HeldFile& held, uint32_t word) {
    const WordBytes bytes = bytes_of(word);
    const int result =
        held.path_only ? setxattr(handle_path(held.handle.get()).c_str(), word_name, bytes.data(), bytes.size(), 0)
                       : fsetxattr(held.handle.get(), word_name, bytes.data(), bytes.size(), 0);
    return result == 0;
}

}  // namespace

bool directory_keeps_ntfs_words(int directory_handle) {
    WordBytes bytes{};
    return word_from(fgetxattr(directory_handle, word_name, bytes.data(), bytes.size()), bytes).has_value();
}

std::optional<uint32_t> entry_ntfs_word(const DirectoryListing& directory, const std::string& name, bool follow,
                                        uint64_t device, EntryXattr& xattr) {
    if (!directory.keeps_ntfs_words && device == directory.device) return std::nullopt;
    WordBytes bytes{};
    return word_from(xattr.read(directory.handle.get(), {directory.device, directory.inode}, name, follow, word_name,
                                bytes.data(), bytes.size()),
                     bytes);
}

std::optional<uint32_t> path_ntfs_word(const std::string& path) {
    WordBytes bytes{};
    return word_from(getxattr(path.c_str(), word_name, bytes.data(), bytes.size()), bytes);
}

std::optional<uint32_t> held_ntfs_word(const DirectoryListing& directory, int handle, bool path_only,
                                       uint64_t device) {
    if (!directory.keeps_ntfs_words && device == directory.device) return std::nullopt;
    WordBytes bytes{};
    const ssize_t got = path_only ? getxattr(handle_path(handle).c_str(), word_name, bytes.data(), bytes.size())
                                  : fgetxattr(handle, word_name, bytes.data(), bytes.size());
    return word_from(got, bytes);
}

uint8_t ntfs_attribute_byte(uint32_t word, bool is_directory) {
    return uint8_t(word & dos_bits) | (is_directory ? attribute::directory : 0);
}

DosResult change_ntfs_attributes(const HeldFile& held, uint8_t wanted) {
    const uint32_t old_word = held.state.ntfs_word.value_or(normal);
    const uint32_t asked = word_with(old_word, wanted);
    if (same_word(asked, old_word)) return DosResult::success();
    const DosResult denied = DosResult::failure(error_code::access_denied);
    if (!held.may_change || !write_held(held, asked)) return denied;
    // A file system may take the write and keep the word as it was (or
    // keep only part of it): what counts is what it shows now.
    const std::optional<uint32_t> now = read_held(held);
    if (now && same_word(*now, asked)) return DosResult::success();
    if (now && same_word(*now, old_word)) return denied;
    if (!write_held(held, old_word)) return DosResult::failure(error_code::write_fault);
    const std::optional<uint32_t> back = read_held(held);
    return back && same_word(*back, old_word) ? denied : DosResult::failure(error_code::write_fault);
}

}  // namespace pc::dos
