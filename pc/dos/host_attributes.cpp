#include "pc/dos/host_attributes.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

namespace pc::dos {

namespace {

constexpr const char* dosattrib_name = "user.DOSATTRIB";
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t read_bits = S_IRUSR | S_IRGRP | S_IROTH;

mode_t creation_mask = 022;

// Bits of the attribute byte that only DOS's own bookkeeping may hold.
constexpr uint8_t never_shown = attribute::volume_label | attribute::directory | 0x80;

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

uint8_t derived_attribute_byte(bool is_directory, bool dot_name, mode_t mode) {
    uint8_t byte = is_directory ? attribute::directory : attribute::archive;
    if (!is_directory && (mode & write_bits) == 0) byte |= attribute::read_only;
    if (dot_name) byte |= attribute::hidden;
    return byte;
}

uint8_t shown_attribute_byte(const HostFile& file) {
    if (file.stored != HostFile::Stored::Parsed)
        return derived_attribute_byte(file.is_directory, file.dot_name, file.mode);
    uint8_t byte = uint8_t(file.parsed.attributes) & ~never_shown;
    if (file.is_directory) byte |= attribute::directory;
    else if ((file.mode & write_bits) == 0) byte |= attribute::read_only;
    return byte;
}

// Reads user.DOSATTRIB; errno-style result, 0 when a value was read.
int read_stored_value(const std::string& path, std::vector<uint8_t>& value) {
    value.resize(256);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t got = getxattr(path.c_str(), dosattrib_name, value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
        const ssize_t needed = getxattr(path.c_str(), dosattrib_name, nullptr, 0);
        if (needed < 0) return errno;
        value.resize(size_t(needed) + 16);
    }
    return ERANGE;
}

int write_stored_value(const std::string& path, const std::vector<uint8_t>& value) {
    return setxattr(path.c_str(), dosattrib_name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// Puts user.DOSATTRIB back as it was before a change that failed.
void restore_stored_value(const HostFile& file) {
    if (file.stored == HostFile::Stored::None) removexattr(file.path.c_str(), dosattrib_name);
    else setxattr(file.path.c_str(), dosattrib_name, file.stored_value.data(), file.stored_value.size(), 0);
}

int change_mode(const std::string& path, mode_t mode) { return chmod(path.c_str(), mode) == 0 ? 0 : errno; }

// The write bits that clearing read-only gives back: where the file may be
// read and the creation mask allows writing; at least the owner's.
mode_t restored_write_bits(mode_t mode) {
    const mode_t bits = ((mode & read_bits) >> 1) & ~creation_mask & write_bits;
    return bits ? bits : S_IWUSR;
}

}  // namespace

void set_creation_mask(mode_t mask) { creation_mask = mask; }

std::optional<HostFile> examine_host_file(const std::string& path, std::string_view host_name) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return std::nullopt;
    HostFile file;
    file.path = path;
    file.is_directory = S_ISDIR(info.st_mode);
    file.dot_name = !host_name.empty() && host_name.front() == '.';
    file.mode = info.st_mode & 07777;
    file.size = file.is_directory ? 0 : uint64_t(info.st_size);
    file.modified = int64_t(info.st_mtim.tv_sec);

    const int error = read_stored_value(path, file.stored_value);
    if (error == 0) {
        const std::optional<DosattribValue> parsed = parse_dosattrib(file.stored_value);
        file.stored = parsed ? HostFile::Stored::Parsed : HostFile::Stored::Unreadable;
        if (parsed) file.parsed = *parsed;
    } else if (error == ENODATA || unsupported(error)) {
        file.stored = HostFile::Stored::None;
        file.stored_value.clear();
    } else {
        // The value exists or may exist but cannot be read: never overwrite it.
        file.stored = HostFile::Stored::Unreadable;
        file.stored_value.clear();
    }
    file.attribute_byte = shown_attribute_byte(file);
    return file;
}

DosResult change_host_attributes(const HostFile& file, uint8_t wanted) {
    wanted = (wanted & attribute::changeable) | (file.is_directory ? attribute::directory : 0);
    if (wanted == file.attribute_byte) return DosResult::success();
    if (file.stored == HostFile::Stored::Unreadable) return DosResult::failure(error_code::access_denied);

    const uint32_t old_word = file.stored == HostFile::Stored::Parsed ? file.parsed.attributes : 0;
    const uint32_t new_word = (old_word & ~uint32_t(0xFF)) | wanted;
    const std::vector<uint8_t> new_value =
        file.stored == HostFile::Stored::Parsed
            ? dosattrib_with_attributes(file.stored_value, file.parsed, new_word)
            : dosattrib_text(new_word);

    // The mode changes only when read-only itself changes, and never for
    // a directory (its write bits say who may create files in it).
    const bool was_read_only = file.attribute_byte & attribute::read_only;
    const bool read_only = wanted & attribute::read_only;
    mode_t new_mode = file.mode;
    if (!file.is_directory && read_only && !was_read_only) new_mode &= ~write_bits;
    if (!file.is_directory && !read_only && was_read_only && (file.mode & write_bits) == 0)
        new_mode |= restored_write_bits(file.mode);

    // Without extended attributes on the host, a change that the mode and
    // name alone express still succeeds.
    const auto mode_alone_suffices = [&] {
        return file.stored == HostFile::Stored::None &&
               derived_attribute_byte(file.is_directory, file.dot_name, new_mode) == wanted;
    };
    const DosResult denied = DosResult::failure(error_code::access_denied);

    if (new_mode == file.mode) {
        return write_stored_value(file.path, new_value) == 0 ? DosResult::success() : denied;
    }
    if (read_only) {
        // Setting read-only: the extended attribute first, then the mode.
        const int error = write_stored_value(file.path, new_value);
        if (error != 0 && !(unsupported(error) && mode_alone_suffices())) return denied;
        if (change_mode(file.path, new_mode) != 0) {
            if (error == 0) restore_stored_value(file);
            return denied;
        }
        return DosResult::success();
    }
    // Clearing read-only: the mode first, then the extended attribute.
    if (change_mode(file.path, new_mode) != 0) return denied;
    const int error = write_stored_value(file.path, new_value);
    if (error != 0 && !(unsupported(error) && mode_alone_suffices())) {
        change_mode(file.path, file.mode);
        return denied;
    }
    return DosResult::success();
}

}  // namespace pc::dos
