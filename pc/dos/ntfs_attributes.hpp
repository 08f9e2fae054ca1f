#pragma once
// Where a host file's DOS attributes live when its file system is NTFS.
// NTFS keeps read-only, hidden, system and archive itself, in the file's
// attribute word (with directory, compressed, sparse and the like), which
// Windows reads; ntfs-3g and the kernel's ntfs3 show that word as the
// extended attributes system.ntfs_attrib and system.ntfs_attrib_be (the
// same word, big-endian). Where a file answers them, its DOS attributes
// are the word's four bits and nothing else: neither user.DOSATTRIB nor
// the mode (which ntfs-3g maps on its own where mounted with
// "permissions") is read or written.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos/dos_result.hpp"

namespace pc::dos {

struct DirectoryListing;
struct HeldFile;
class EntryXattr;

// Whether the file system of a directory keeps NTFS words: asked once of
// the directory itself, which has a word of its own there.
bool directory_keeps_ntfs_words(int directory_handle);

// The word of a directory's entry (its last component followed only when
// `follow`), of the object behind a path, or of an open file; empty where
// the file system keeps none. A file on another device than its directory
// (a mount on a file) is asked whatever the directory said.
std::optional<uint32_t> entry_ntfs_word(const DirectoryListing& directory, const std::string& name, bool follow,
                                        uint64_t device, EntryXattr& xattr);
std::optional<uint32_t> path_ntfs_word(const std::string& path);
std::optional<uint32_t> held_ntfs_word(const DirectoryListing& directory, int handle, bool path_only,
                                       uint64_t device);

// The DOS attribute byte that a word shows.
uint8_t ntfs_attribute_byte(uint32_t word, bool is_directory);

// Gives the held file, whose state carries its word, the DOS attributes
// `wanted`: exactly those four bits of the word change, every other bit
// stays. One write, through the held handle; the word is read back, and
// a change that the file system did not carry out answers access denied
// (the old word put back where it changed otherwise; write fault when
// that fails too).
DosResult change_ntfs_attributes(const HeldFile& held, uint8_t wanted);

}  // namespace pc::dos
