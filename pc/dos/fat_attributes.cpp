/*
 * Reads and writes a DOS attribute byte through the FAT driver's ioctls on an open handle. A look
 * by name first pins the entry with a path-only handle, checks it, then takes the same reopening
 * route as a caller that already holds such a handle. The single store object has no state of its
 * own, so one instance serves every caller.
 */
#include "pc/dos/fat_attributes.hpp"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "pc/base/unique_fd.hpp"
#include "pc/dos/directory_listing.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/dos/host_attributes.hpp"

namespace pc::dos {

namespace {

// Opening a checked file to read its byte: for reading only, never
// waiting, never becoming a terminal's controller.
constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::optional<uint32_t> byte_through(int open_handle) {
    // The driver stores a 32-bit value here, hence the wide variable for a single byte.
    uint32_t byte = 0;
    if (ioctl(open_handle, FAT_IOCTL_GET_ATTRIBUTES, &byte) != 0) return std::nullopt;
    return byte;
}

class FatAttributeStore final : public AttributeStore {
public:
    std::optional<uint32_t> entry_word(const EntrySeen& entry, EntryXattr&) const override {
        // O_PATH does not open the content, so a FIFO or device now under the name is not set off
        // before the check.
        const UniqueFd path(openat(entry.directory.handle.get(), entry.name.c_str(),
                                   O_PATH | O_CLOEXEC | (entry.follow ? 0 : O_NOFOLLOW)));
        struct stat info;
        if (!path || fstat(path.get(), &info) != 0) return std::nullopt;
        // Only the very file the look saw is opened.
        if (!(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) || uint64_t(info.st_dev) != entry.device ||
            uint64_t(info.st_ino) != entry.inode)
            return std::nullopt;
        // Goes on through the handle, not the name: a rename after the check cannot put another
        // file in its place.
        return handle_word(path.get(), true);
    }

    std::optional<uint32_t> handle_word(int handle, bool path_only) const override {
        if (!path_only) return byte_through(handle);
        // The kernel refuses ioctl on an O_PATH handle, so the file is opened a second time for
        // reading.
        const UniqueFd opened(open(handle_path(handle).c_str(), read_flags));
        if (!opened) return std::nullopt;
        return byte_through(opened.get());
    }

    bool write_word(int handle, uint32_t word) const override {
        return ioctl(handle, FAT_IOCTL_SET_ATTRIBUTES, &word) == 0;
    }

    // The driver keeps directory and volume label itself.
    uint32_t word_with(uint32_t word, uint8_t wanted) const override {
        return (word & ~uint32_t(attribute::changeable)) | (wanted & attribute::changeable);
    }

    // Only the low eight bits count: 0x120 and 0x20 are the same word here.
    bool same_word(uint32_t a, uint32_t b) const override { return uint8_t(a) == uint8_t(b); }
};

}  // namespace

const AttributeStore& fat_attribute_store() {
    static const FatAttributeStore store;
    return store;
}

}  // namespace pc::dos
