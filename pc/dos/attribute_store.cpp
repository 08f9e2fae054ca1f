#include "pc/dos/attribute_store.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include "pc/base/unique_fd.hpp"
#include "pc/dos/directory_listing.hpp"
#include "pc/dos/fat_attributes.hpp"
#include "pc/dos/host_attributes.hpp"
#include "pc/dos/ntfs_attributes.hpp"
#include "pc/dos/smb_attributes.hpp"

namespace pc::dos {

namespace {

// The kernel's NTFS driver (ntfs3) names its file system "ntfs".
constexpr long ntfs3_magic = 0x7366746e;

// The store a file system of this type would keep; the file system
// keeps it where the directory or file itself has a word there.
const AttributeStore& candidate_store(long type) {
    switch (type) {
    case MSDOS_SUPER_MAGIC: return fat_attribute_store();
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC: return smb_attribute_store();
    case ntfs3_magic: return ntfs3_attribute_store();
    // ntfs-3g is a FUSE file system, of no type of its own: any other
    // file system is asked for the word as ntfs-3g shows it.
    default: return ntfs3g_attribute_store();
    }
}

const AttributeStore* store_of(int handle, bool path_only) {
    struct statfs info;
    if (fstatfs(handle, &info) != 0) return nullptr;
    const AttributeStore& store = candidate_store(long(info.f_type));
    return store.handle_word(handle, path_only) ? &store : nullptr;
}

}  // namespace

const AttributeStore* directory_store(int directory_handle) { return store_of(directory_handle, false); }

const AttributeStore* entry_store(const EntrySeen& entry) {
    if (entry.device == entry.directory.device) return entry.directory.store;
    const UniqueFd path(
        openat(entry.directory.handle.get(), entry.name.c_str(), O_PATH | O_CLOEXEC | (entry.follow ? 0 : O_NOFOLLOW)));
    struct stat info;
    if (!path || fstat(path.get(), &info) != 0) return nullptr;
    if (!(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) || uint64_t(info.st_dev) != entry.device ||
        uint64_t(info.st_ino) != entry.inode)
        return nullptr;
    return store_of(path.get(), true);
}

const AttributeStore* handle_store(const DirectoryListing& directory, int handle, bool path_only, uint64_t device) {
    return device == directory.device ? directory.store : store_of(handle, path_only);
}

uint8_t store_attribute_byte(uint32_t word, bool is_directory) {
    return uint8_t(word & attribute::changeable) | (is_directory ? attribute::directory : 0);
}

DosResult change_in_store(const HeldFile& held, uint8_t wanted) {
    const AttributeStore& store = *held.state.store;
    const DosResult denied = DosResult::failure(error_code::access_denied);
    // A word that could not be read is not written over.
    if (!held.state.store_word) return denied;
    const uint32_t old_word = *held.state.store_word;
    const uint32_t asked = store.word_with(old_word, wanted);
    if (store.same_word(asked, old_word)) return DosResult::success();
    const int handle = held.handle.get();
    if (!held.may_change || !store.write_word(handle, asked)) return denied;
    // A file system may take the write and keep the word as it was (or
    // keep only part of it): what counts is what it shows now.
    const std::optional<uint32_t> now = store.handle_word(handle, false);
    if (now && store.same_word(*now, asked)) return DosResult::success();
    if (now && store.same_word(*now, old_word)) return denied;
    if (!store.write_word(handle, old_word)) return DosResult::failure(error_code::write_fault);
    const std::optional<uint32_t> back = store.handle_word(handle, false);
    return back && store.same_word(*back, old_word) ? denied : DosResult::failure(error_code::write_fault);
}

}  // namespace pc::dos
