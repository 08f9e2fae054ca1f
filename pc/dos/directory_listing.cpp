#include "pc/dos/directory_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

namespace pc::dos {

namespace {

// A program walks few directories; the ones it walks are read once.
constexpr size_t listings_kept = 8;

struct KeptListing {
    std::string key;
    std::shared_ptr<const DirectoryListing> listing;
};

std::deque<KeptListing>& kept_listings() {
    static std::deque<KeptListing> kept;
    return kept;
}

// The latest listing of every directory read in this run, by device and
// inode: where a new read finds the names given before.
std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const DirectoryListing>>& latest_listings() {
    static std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const DirectoryListing>> latest;
    return latest;
}

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool same_directory(const DirectoryListing& listing, const struct stat& info) {
    return listing.device == uint64_t(info.st_dev) && listing.inode == uint64_t(info.st_ino) &&
           listing.modified_ns == nanoseconds(info.st_mtim) && listing.changed_ns == nanoseconds(info.st_ctim);
}

bool inside_root(const std::string& real_path, const std::string& drive_root) {
    if (drive_root == "/") return true;
    return real_path == drive_root ||
           (real_path.size() > drive_root.size() && real_path.compare(0, drive_root.size(), drive_root) == 0 &&
            real_path[drive_root.size()] == '/');
}

enum class Kind { File, Directory, Unseen };

// What a link or an entry of unknown type is; a link counts only when it
// leads to a file or directory inside the drive.
Kind kind_of(const std::string& path, unsigned char type, const std::string& drive_root) {
    if (type == DT_REG) return Kind::File;
    if (type == DT_DIR) return Kind::Directory;
    if (type != DT_LNK && type != DT_UNKNOWN) return Kind::Unseen;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return Kind::Unseen;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return Kind::Unseen;
    if (drive_root != "/") {
        char real[PATH_MAX];
        if (!realpath(path.c_str(), real) || !inside_root(real, drive_root)) return Kind::Unseen;
    }
    return S_ISDIR(info.st_mode) ? Kind::Directory : Kind::File;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::shared_ptr<const DirectoryListing> read_listing(const std::string& host_path, const std::string& drive_root,
                                                     const struct stat& info) {
    DIR* directory = opendir(host_path.c_str());
    if (!directory) return nullptr;
    std::vector<std::pair<std::string, bool>> found;  // host name, is a directory
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const Kind kind = kind_of(host_child_path(host_path, name), entry->d_type, drive_root);
        if (kind != Kind::Unseen) found.emplace_back(name, kind == Kind::Directory);
    }
    closedir(directory);
    std::sort(found.begin(), found.end());

    std::vector<std::string> names;
    names.reserve(found.size());
    for (const auto& [name, is_directory] : found) names.push_back(name);

    auto listing = std::make_shared<DirectoryListing>();
    EarlierNames earlier;
    const auto before = latest_listings().find({uint64_t(info.st_dev), uint64_t(info.st_ino)});
    if (before != latest_listings().end()) {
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
    const std::vector<std::optional<ShortName>> short_names = assign_short_names(names, earlier);

    listing->host_path = host_path;
    listing->device = uint64_t(info.st_dev);
    listing->inode = uint64_t(info.st_ino);
    listing->modified_ns = nanoseconds(info.st_mtim);
    listing->changed_ns = nanoseconds(info.st_ctim);
    listing->entries.reserve(found.size());
    listing->by_short_name.reserve(found.size());
    listing->by_folded_name.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        if (!short_names[i]) continue;
        const auto index = uint32_t(listing->entries.size());
        listing->entries.push_back({std::move(found[i].first), *short_names[i], found[i].second});
        const DirectoryEntry& entry = listing->entries.back();
        listing->by_short_name.emplace(std::string(entry.short_name.begin(), entry.short_name.end()), index);
        listing->by_folded_name.try_emplace(folded(entry.host_name), index);
    }
    return listing;
}

}  // namespace

std::string host_child_path(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::shared_ptr<const DirectoryListing> list_directory(const std::string& host_path,
                                                       const std::string& drive_root, bool fresh) {
    struct stat info;
    if (stat(host_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    const std::string key = host_path + '\0' + drive_root;
    auto& kept = kept_listings();
    const auto at = std::find_if(kept.begin(), kept.end(), [&](const KeptListing& k) { return k.key == key; });
    if (at != kept.end()) {
        if (!fresh && same_directory(*at->listing, info)) return at->listing;
        kept.erase(at);
    }
    std::shared_ptr<const DirectoryListing> listing = read_listing(host_path, drive_root, info);
    if (!listing) return nullptr;
    latest_listings()[{listing->device, listing->inode}] = listing;
    kept.push_back({key, listing});
    if (kept.size() > listings_kept) kept.pop_front();
    return listing;
}

std::optional<uint32_t> find_entry(const DirectoryListing& listing, std::string_view dos_name) {
    if (is_device_name(dos_name)) return std::nullopt;
    if (const std::optional<ShortName> short_name = short_name_from_text(dos_name)) {
        const auto at = listing.by_short_name.find(std::string(short_name->begin(), short_name->end()));
        if (at != listing.by_short_name.end()) return at->second;
    }
    const auto exact = std::lower_bound(listing.entries.begin(), listing.entries.end(), dos_name,
                                        [](const DirectoryEntry& e, std::string_view n) { return e.host_name < n; });
    if (exact != listing.entries.end() && exact->host_name == dos_name)
        return uint32_t(exact - listing.entries.begin());
    if (is_plain_short_name(dos_name)) return std::nullopt;
    const auto at = listing.by_folded_name.find(folded(dos_name));
    if (at != listing.by_folded_name.end()) return at->second;
    return std::nullopt;
}

void forget_listings() {
    kept_listings().clear();
    latest_listings().clear();
}

}  // namespace pc::dos
