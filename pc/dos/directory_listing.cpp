#include "pc/dos/directory_listing.hpp"

#include "pc/base/settled.hpp"
#include "pc/dos/attribute_store.hpp"
#include "pc/dos/fat_attributes.hpp"
#include "pc/dos/fat_directory.hpp"
#include "pc/dos/ntfs_attributes.hpp"
#include "pc/dos/ntfs_dos_names.hpp"
#include "pc/dos/search_pattern.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace pc::dos {

namespace {

// A program walks few directories; the ones it walks are read once.
constexpr size_t listings_kept = 8;

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The directory as it was read: its times unchanged since a read that
// came well after its last change.
bool same_directory(const DirectoryListing& listing, const struct stat& info) {
    return listing.settled && listing.device == uint64_t(info.st_dev) && listing.inode == uint64_t(info.st_ino) &&
           listing.modified_ns == nanoseconds(info.st_mtim) && listing.changed_ns == nanoseconds(info.st_ctim);
}

bool lists(const DirectoryListing& listing, char letter, const std::vector<std::string>& components) {
    return listing.drive == letter && listing.components == components;
}

enum class Kind { File, Directory, Unseen };

// What a link or an entry of unknown type is; on a confined drive a link
// counts only when the kernel resolves it to a file or directory beneath
// the drive's root.
Kind kind_of(const Drive& drive, int directory, const std::string& relative, const char* name, unsigned char type) {
    if (type == DT_REG) return Kind::File;
    if (type == DT_DIR) return Kind::Directory;
    // Sockets, pipes and devices are left out of a listing.
    if (type != DT_LNK && type != DT_UNKNOWN) return Kind::Unseen;
    struct stat info;
    if (drive.confined) {
        // O_PATH is enough for fstat and needs no read permission on the target itself.
        const UniqueFd target(open_in_drive(drive, relative, O_PATH));
        if (!target || fstat(target.get(), &info) != 0) return Kind::Unseen;
    } else if (fstatat(directory, name, &info, 0) != 0) {
        return Kind::Unseen;
    }
    if (S_ISDIR(info.st_mode)) return Kind::Directory;
    return S_ISREG(info.st_mode) ? Kind::File : Kind::Unseen;
}

struct Found {
    std::string name;
    bool is_directory;
};

// The entries DOS sees, as a read of the directory gives them: false when
// the directory cannot be read.
bool read_plain_directory(const Drive& drive, int handle, const std::vector<std::string>& components,
                          std::vector<Found>& found) {
    const int reading = dup(handle);
    if (reading < 0) return false;
    DIR* directory = fdopendir(reading);
    if (!directory) {
        close(reading);
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const unsigned char type = entry->d_type;
        // A link or an entry of unknown type is looked at; its path is made only then.
        const Kind kind = type == DT_REG ? Kind::File
                          : type == DT_DIR ? Kind::Directory
                                           : kind_of(drive, handle, relative_path(components, name), name, type);
        if (kind != Kind::Unseen) found.push_back({name, kind == Kind::Directory});
    }
    closedir(directory);
    return true;
}

// A FAT directory's entries, each with its short name on disk. The
// driver's read gives no kinds; FAT keeps files and directories, no links.
void add_fat_entries(int handle, std::vector<FatDirectoryEntry>& entries, std::vector<Found>& found,
                     std::vector<std::optional<ShortName>>& on_disk) {
    for (FatDirectoryEntry& entry : entries) {
        struct stat about;
        if (fstatat(handle, entry.host_name.c_str(), &about, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(about.st_mode) && !S_ISREG(about.st_mode)) continue;
        found.push_back({std::move(entry.host_name), S_ISDIR(about.st_mode)});
        on_disk.push_back(short_name_on_disk(entry.short_name));
    }
}

// Folds ASCII letters only, whatever the locale; other bytes of a host name stay as they are.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A long name as DOS cuts it: the first 8 bytes of the name and the first
// 3 of the extension. Empty when it holds a second dot or is no short name
// once cut.
std::optional<ShortName> cut_to_short_name(std::string_view text) {
    if (has_second_dot(text)) return std::nullopt;
    const size_t dot = text.find('.');
    const std::string_view name = text.substr(0, dot);
    std::string cut(name.substr(0, 8));
    // "longfilename.text" becomes "longfile.tex", which must then still pass as a short name.
    if (dot != std::string_view::npos) cut += "." + std::string(text.substr(dot + 1, 3));
    return short_name_from_text(cut);
}

}  // namespace

std::string DirectoryListing::relative_path_of(const std::string& host_name) const {
    return relative_path(components, host_name);
}

std::shared_ptr<const DirectoryListing> ListingCache::read_listing(const Drive& drive, char letter,
                                                                   const std::vector<std::string>& components,
                                                                   UniqueFd handle, const struct stat& info) {
    std::vector<Found> found;
    // Per found entry, the short name its file system keeps (FAT only).
    std::vector<std::optional<ShortName>> found_on_disk;
    // Where the file system keeps DOS's attributes itself; FAT keeps the
    // short names too.
    const AttributeStore* store = directory_store(handle.get());
    std::optional<std::vector<FatDirectoryEntry>> fat_entries;
    if (store == &fat_attribute_store()) fat_entries = read_fat_directory(handle.get());
    // Room for the entries at once, as the directory's size suggests (an
    // entry takes 12 bytes or more in most file systems): a large
    // directory is not copied over and over as it is read. Room beyond
    // what is used is never touched.
    constexpr size_t most_reserved = size_t(1) << 20;
    found.reserve(std::min(size_t(info.st_size > 0 ? info.st_size : 0) / 16, most_reserved));
    if (fat_entries) add_fat_entries(handle.get(), *fat_entries, found, found_on_disk);
    else if (!read_plain_directory(drive, handle.get(), components, found)) return nullptr;

    // In byte order of the names (which a directory holds once each): the
    // entries are sorted by their first sixteen bytes as two numbers (no
    // name holds a NUL, so a shorter name's zeros come first), the rest of
    // the name only where those are the same, and each name is then moved
    // once into place.
    struct Place {
        uint64_t first_bytes, next_bytes;
        uint32_t index;
    };
    const auto bytes_as_number = [](const std::string& name, size_t from) {
        uint64_t number = 0;
        for (size_t b = from; b < from + 8; ++b) number = number << 8 | (b < name.size() ? uint8_t(name[b]) : 0);
        return number;
    };
    std::vector<Place> order(found.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = {bytes_as_number(found[i].name, 0), bytes_as_number(found[i].name, 8), i};
    std::sort(order.begin(), order.end(), [&](const Place& a, const Place& b) {
        if (a.first_bytes != b.first_bytes) return a.first_bytes < b.first_bytes;
        if (a.next_bytes != b.next_bytes) return a.next_bytes < b.next_bytes;
        return found[a.index].name < found[b.index].name;
    });

    std::vector<std::string> names;
    std::vector<bool> directories;
    std::vector<std::optional<ShortName>> on_disk;
    names.reserve(found.size());
    directories.reserve(found.size());
    on_disk.reserve(found_on_disk.size());
    for (const Place& place : order) {
        const uint32_t i = place.index;
        names.push_back(std::move(found[i].name));
        directories.push_back(found[i].is_directory);
        if (!found_on_disk.empty()) on_disk.push_back(found_on_disk[i]);
    }
    // Given back before the names are assigned, which is when a listing
    // needs the most memory.
    std::vector<Found>().swap(found);
    std::vector<Place>().swap(order);
    // NTFS's DOS names are asked for entry by entry, once the names are known.
    if (store == &ntfs3g_attribute_store() && directory_shows_dos_names(handle.get()))
        on_disk = ntfs_dos_names(handle.get(), {uint64_t(info.st_dev), uint64_t(info.st_ino)}, names, xattr_);

    auto listing = std::make_shared<DirectoryListing>();
    EarlierNames earlier;
    const auto before = latest_.find({letter, uint64_t(info.st_dev), uint64_t(info.st_ino)});
    if (before != latest_.end()) {
        // Both are in byte order of the host names: one walk pairs them.
        const DirectoryListing& previous = *before->second;
        earlier.retired = previous.retired_names;
        earlier.kept.resize(names.size());
        size_t i = 0;
        for (const DirectoryEntry& entry : previous.entries) {
            while (i < names.size() && names[i] < entry.host_name) ++i;
            if (i < names.size() && names[i] == entry.host_name) earlier.kept[i] = entry.short_name;
            else earlier.retired.insert(std::string(entry.short_name.begin(), entry.short_name.end()));
        }
        listing->retired_names = earlier.retired;
    }
    const std::vector<std::optional<ShortName>> short_names = assign_short_names(names, earlier, on_disk);

    listing->drive = letter;
    listing->components = components;
    listing->store = store;
    listing->handle = std::move(handle);
    listing->device = uint64_t(info.st_dev);
    listing->inode = uint64_t(info.st_ino);
    listing->modified_ns = nanoseconds(info.st_mtim);
    listing->changed_ns = nanoseconds(info.st_ctim);
    listing->settled = settled(listing->changed_ns);
    listing->entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!short_names[i]) continue;
        listing->entries.push_back({std::move(names[i]), *short_names[i], directories[i]});
    }
    const std::vector<DirectoryEntry>& entries = listing->entries;
    listing->by_short_name.build(uint32_t(entries.size()),
                                 [&](uint32_t i) -> const ShortName& { return entries[i].short_name; });
    return listing;
}

std::shared_ptr<const DirectoryListing> ListingCache::list(const Drive& drive, char letter,
                                                           const std::vector<std::string>& components,
                                                           bool fresh) {
    UniqueFd handle(open_in_drive(drive, relative_path(components), O_RDONLY | O_DIRECTORY));
    struct stat info;
    if (!handle || fstat(handle.get(), &info) != 0) return nullptr;
    const auto at = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const KeptListing& k) { return lists(*k.listing, letter, components); });
    if (at != kept_.end()) {
        if (!fresh && same_directory(*at->listing, info)) return at->listing;
        kept_.erase(at);
    }
    std::shared_ptr<const DirectoryListing> listing = read_listing(drive, letter, components, std::move(handle), info);
    if (!listing) return nullptr;
    latest_[{letter, listing->device, listing->inode}] = listing;
    kept_.push_back({listing});
    if (kept_.size() > listings_kept) kept_.pop_front();
    return listing;
}

std::shared_ptr<const DirectoryListing> ListingCache::kept(char letter,
                                                           const std::vector<std::string>& components) const {
    // Asked at every change of a file: the drive and the host names
    // compared as they are, no key made.
    const auto at = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const KeptListing& k) { return lists(*k.listing, letter, components); });
    return at == kept_.end() ? nullptr : at->listing;
}

std::optional<uint32_t> find_entry(const DirectoryListing& listing, std::string_view dos_name, NameRole role) {
    if (is_device_name(dos_name)) return std::nullopt;
    if (role == NameRole::LastComponent && has_second_dot(dos_name)) return std::nullopt;
    const auto by_short = [&](const ShortName& name) {
        return listing.by_short_name.find(
            name, [&](uint32_t i) -> const ShortName& { return listing.entries[i].short_name; });
    };
    if (const std::optional<ShortName> short_name = short_name_from_text(dos_name)) {
        if (const auto at = by_short(*short_name)) return at;
    } else if (role == NameRole::DirectoryComponent) {
        if (const std::optional<ShortName> cut = cut_to_short_name(dos_name))
            if (const auto at = by_short(*cut); at && listing.entries[*at].is_directory) return at;
    }
    const auto exact = std::lower_bound(listing.entries.begin(), listing.entries.end(), dos_name,
                                        [](const DirectoryEntry& e, std::string_view n) { return e.host_name < n; });
    if (exact != listing.entries.end() && exact->host_name == dos_name)
        return uint32_t(exact - listing.entries.begin());
    if (is_plain_short_name(dos_name)) return std::nullopt;
    if (!listing.by_folded_name) {
        auto& map = listing.by_folded_name.emplace();
        map.reserve(listing.entries.size());
        for (uint32_t i = 0; i < listing.entries.size(); ++i) map.try_emplace(folded(listing.entries[i].host_name), i);
    }
    const auto at = listing.by_folded_name->find(folded(dos_name));
    if (at != listing.by_folded_name->end()) return at->second;
    return std::nullopt;
}

}  // namespace pc::dos
