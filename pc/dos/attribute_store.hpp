#pragma once
// Where a file system keeps DOS's attributes itself: FAT in each entry's
// attribute byte, NTFS in each file's attribute word, an SMB server in the
// word it keeps for each file. There they live there alone: neither
// user.DOSATTRIB nor the mode is read or written (the driver maps the
// word's read-only onto the mode as it sees fit), and a file's name plays
// no part. Each such file system's store is one file behind this
// interface (fat_attributes, smb_attributes, ntfs_attributes); one
// sequence, change_in_store, changes a word in any of them.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos/dos_result.hpp"

namespace pc::dos {

struct DirectoryListing;
struct HeldFile;
class EntryXattr;

// A directory entry as a look found it a moment ago: its name in the
// directory, its last component followed only when `follow`, and the
// device and inode the look's statx gave (a regular file or a directory).
struct EntrySeen {
    const DirectoryListing& directory;
    const std::string& name;
    bool follow = false;
    uint64_t device = 0, inode = 0;
};

class AttributeStore {
public:
    virtual ~AttributeStore() = default;

    // The word of an entry, read through its directory's handle; empty
    // where it cannot be read.
    virtual std::optional<uint32_t> entry_word(const EntrySeen& entry, EntryXattr& xattr) const = 0;
    // The word of the object behind a checked handle (a regular file or a
    // directory), opened for reading or, where `path_only`, as a path.
    virtual std::optional<uint32_t> handle_word(int handle, bool path_only) const = 0;
    // One write of the whole word through a handle opened for reading;
    // whether the file system took it (what it keeps is read back).
    virtual bool write_word(int handle, uint32_t word) const = 0;

    // The word that gives a file whose word is `word` the DOS attributes
    // `wanted`: those four bits as wanted, every other bit as it was.
    virtual uint32_t word_with(uint32_t word, uint8_t wanted) const = 0;
    // Whether two words say the same to the file system.
    virtual bool same_word(uint32_t a, uint32_t b) const = 0;
};

// The store of the file system that the directory behind the handle
// (opened for reading) is on, asked once per directory read; null where
// it keeps no attributes of its own (user.DOSATTRIB and the mode then).
const AttributeStore* directory_store(int directory_handle);

// The store of an entry: its directory's, or, for an entry on another
// device (a mount on a file), its own file system's.
const AttributeStore* entry_store(const EntrySeen& entry);
// The same for a checked handle, whose directory's store is `directory`.
const AttributeStore* handle_store(const DirectoryListing& directory, int handle, bool path_only, uint64_t device);

// The byte DOS shows for a word: read-only, hidden, system and archive as
// the word has them, directory for a directory, and nothing else (NTFS's
// "normal" and the word's higher bits never reach a program).
uint8_t store_attribute_byte(uint32_t word, bool is_directory);

// Gives the held file, whose state carries its store and word, the DOS
// attributes `wanted`: one write of the word with exactly those four
// bits changed, through the held handle inside its lock. The word is
// read back: a change that the file system did not carry out answers
// access denied, with the old word put back where it changed otherwise
// (and read back again: write fault where it is not as it was).
DosResult change_in_store(const HeldFile& held, uint8_t wanted);

}  // namespace pc::dos
