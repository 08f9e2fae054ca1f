/*
 * Sets up the drives a DOS program sees and resolves DOS paths against them. A place on a drive is
 * a list of host names below that drive's root; both public functions start from such a list and
 * let walk_directories match one DOS name at a time against directory listings from the caller's
 * ListingCache. The setup comes first, since resolution reads its drives and current directory.
 * Resolution checks only the directory part and hands back the last component unmatched.
 */
#include "pc/dos/dos_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "pc/dos/dos_result.hpp"
#include "pc/dos/search_pattern.hpp"

namespace pc::dos {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Keeps empty parts: "A\\B" gives "A", "" and "B", and an empty path gives one empty part.
// walk_directories refuses those, so a caller that means the starting directory itself must pass
// no parts.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::shared_ptr<const DirectoryListing> listing_of(const Drive& drive, char letter, ListingCache& listings,
                                                   const std::vector<std::string>& components, Freshness freshness) {
    if (freshness == Freshness::AsRead)
        if (std::shared_ptr<const DirectoryListing> kept = listings.kept(letter, components)) return kept;
    return listings.list(drive, letter, components);
}

// Steps from `components` through the directory names `parts`; false when
// one of them does not lead to a directory inside the drive.
bool walk_directories(const Drive& drive, char letter, ListingCache& listings, std::vector<std::string>& components,
                      const std::vector<std::string_view>& parts, Freshness freshness) {
    // `components` changes as the walk goes and is left half-walked on failure, so callers pass a
    // list of their own and drop it then.
    for (const std::string_view part : parts) {
        if (part.empty() || has_wildcards(part)) return false;
        if (part == ".") continue;
        if (part == "..") {
            // Going above the root fails instead of staying at the root.
            if (components.empty()) return false;
            components.pop_back();
            continue;
        }
        std::shared_ptr<const DirectoryListing> listing = listing_of(drive, letter, listings, components, freshness);
        if (!listing) return false;
        std::optional<uint32_t> index = find_entry(*listing, part, NameRole::DirectoryComponent);
        // A file of that name counts as a miss too. An index belongs to one listing only, so it is
        // looked up again after the fresh read.
        if (!index || !listing->entries[*index].is_directory) {
            // Something may have appeared since the listing was read.
            listing = listings.list(drive, letter, components, true);
            if (!listing) return false;
            index = find_entry(*listing, part, NameRole::DirectoryComponent);
            if (!index || !listing->entries[*index].is_directory) return false;
        }
        // The host's spelling is kept, not the caller's, because the next listing is asked for by
        // host names.
        components.push_back(listing->entries[*index].host_name);
    }
    return true;
}

// The shell's directory, held, and the host names below the root that
// name it; none when it has no name to give (deleted, longer than
// PATH_MAX, outside this root) or when that name leads to another
// directory (a mount over it, a link put in its place): then no path
// relative to it leads anywhere, and above all not to the root.
struct ShellDirectory {
    UniqueFd held;
    std::vector<std::string> components;
};

std::optional<ShellDirectory> shell_directory(int root) {
    ShellDirectory shell;
    shell.held = UniqueFd(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    char buffer[PATH_MAX];
    // On Linux the text can begin with "(unreachable)" when the directory lies outside the
    // process's root; that is not a path.
    if (!shell.held || !getcwd(buffer, sizeof buffer) || buffer[0] != '/') return std::nullopt;
    // Host names separated by "/" alone: a "\" is part of a name.
    const std::string_view text(buffer);
    size_t start = 1;
    // "/usr/lib" gives "usr" and "lib"; "/" alone gives no names, because the piece after it is
    // empty.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        if (end > start) shell.components.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const UniqueFd named(openat(root, relative_path(shell.components).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat held_info, named_info;
    // Inode numbers are unique only within one file system, so the device has to match as well.
    if (!named || fstat(shell.held.get(), &held_info) != 0 || fstat(named.get(), &named_info) != 0 ||
        held_info.st_dev != named_info.st_dev || held_info.st_ino != named_info.st_ino)
        return std::nullopt;
    return shell;
}

Drive drive_at(const std::string& root, bool confined) {
    Drive drive;
    drive.root = root;
    drive.confined = confined;
    drive.handle = UniqueFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return drive;
}

}  // namespace

DriveSetup drive_setup_from(const MachineDescription& description, ListingCache& listings) {
    DriveSetup setup;
    if (description.drives.empty()) {
        Drive& c = setup.drives['C'] = drive_at("/", false);
        setup.current_drive = 'C';
        if (std::optional<ShellDirectory> shell = shell_directory(c.handle.get())) {
            c.current = std::move(shell->held);
            // Must come before the names are moved into the setup.
            c.current_path = relative_path(shell->components);
            setup.current_directory = std::move(shell->components);
        }
    } else {
        for (const auto& [letter, root] : description.drives) setup.drives[upper_ascii(letter)] = drive_at(root, true);
        setup.current_drive = setup.drives.count('C') ? 'C' : setup.drives.begin()->first;
        // An empty list is the root; an empty optional would mean no current directory.
        setup.current_directory = std::vector<std::string>();
    }
    if (!description.directory) return setup;

    std::string_view directory = *description.directory;
    if (directory.size() >= 2 && directory[1] == ':') {
        setup.current_drive = upper_ascii(directory[0]);
        directory.remove_prefix(2);
    }
    // Cleared first, so that an unknown drive or a failed walk leaves no current directory rather
    // than the one set above.
    setup.current_directory.reset();
    const auto drive = setup.drives.find(setup.current_drive);
    if (drive == setup.drives.end()) return setup;
    while (!directory.empty() && is_separator(directory.front())) directory.remove_prefix(1);
    while (!directory.empty() && is_separator(directory.back())) directory.remove_suffix(1);
    std::vector<std::string> components;
    // "D:\" is empty by now and must give no parts: splitting it would give one empty part, and
    // the walk would fail.
    const std::vector<std::string_view> parts =
        directory.empty() ? std::vector<std::string_view>() : split_components(directory);
    if (walk_directories(drive->second, drive->first, listings, components, parts, Freshness::Now))
        setup.current_directory = components;
    return setup;
}

ResolvedPath resolve_dos_path(const DriveSetup& setup, ListingCache& listings, std::string_view dos_path,
                              Freshness freshness) {
    const ResolvedPath not_found = ResolvedPath::failure(error_code::path_not_found);
    PathPlace place;
    place.drive = setup.current_drive;
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        place.drive = upper_ascii(dos_path[0]);
        dos_path.remove_prefix(2);
    }
    const auto drive = setup.drives.find(place.drive);
    if (drive == setup.drives.end()) return not_found;

    // The start for a path with a leading separator, and for a relative path on a drive that is
    // not current: with C: current, "D:A.TXT" is looked for in the root of D:.
    const std::vector<std::string> root_components;
    const std::vector<std::string>* start = &root_components;
    if (!dos_path.empty() && is_separator(dos_path.front())) {
        dos_path.remove_prefix(1);
    } else if (place.drive == setup.current_drive) {
        if (!setup.current_directory) return not_found;
        start = &*setup.current_directory;
    }
    // Most paths name a file of the starting directory itself: its
    // components are then used as they are, not copied.
    size_t last_separator = std::string_view::npos;
    for (size_t i = 0; i < dos_path.size(); ++i)
        if (is_separator(dos_path[i])) last_separator = i;
    // For "\GAMES\A.TXT" the leading separator is already gone, so the last one is at 5: the walk
    // gets "GAMES" and "A.TXT" is kept here. A path that ends in a separator leaves this empty,
    // and a final ".." is passed on unwalked.
    place.last_component = std::string(last_separator == std::string_view::npos ? dos_path
                                                                                : dos_path.substr(last_separator + 1));
    std::vector<std::string> walked;
    if (last_separator != std::string_view::npos) {
        walked = *start;
        if (!walk_directories(drive->second, place.drive, listings, walked,
                              split_components(dos_path.substr(0, last_separator)), freshness))
            return not_found;
        start = &walked;
    }
    place.directory = listing_of(drive->second, place.drive, listings, *start, freshness);
    if (!place.directory) return not_found;
    return ResolvedPath::success(std::move(place));
}

}  // namespace pc::dos
