#pragma once
// Drives and paths: which host directory each drive letter stands for,
// the current drive and directory, and how a DOS path finds its host
// directory. Every lookup starts at the drive's root handle; a drive that
// a machine description maps is confined to its root: "..", links and
// renames meanwhile never lead outside it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/description/machine_description.hpp"
#include "pc/dos/directory_listing.hpp"
#include "pc/dos/drive_handles.hpp"
#include "pc/result.hpp"

namespace pc::dos {

struct DriveSetup {
    std::map<char, Drive> drives;
    char current_drive = 'C';
    // The current directory: host names below the current drive's root;
    // empty optional when it does not exist or cannot be named (every
    // path relative to it is then not found).
    std::optional<std::vector<std::string>> current_directory;
};

// The built-in PC has one drive, C:, at the host's root, with the host's
// current directory as its own. A description maps drives instead; its
// "directory" names the current drive and directory, else the current
// directory is the root of C: (or of the first mapped drive). A drive
// whose directory cannot be opened finds nothing.
DriveSetup drive_setup_from(const MachineDescription& description, ListingCache& listings);

// Where a DOS path leads: the host directory that holds its last
// component, the listing of that directory, and the last component as
// given (a name or a pattern); else path not found.
struct PathPlace {
    char drive = 0;
    std::shared_ptr<const DirectoryListing> directory;
    std::string last_component;
};
using ResolvedPath = Result<PathPlace, uint16_t>;

// How much the directories may be trusted as read before: a search reads
// the directory as it is now; naming a file may use the listing read
// during the run (the names given out stay with their files) and reads
// afresh only when the name is not in it.
enum class Freshness { Now, AsRead };

// "\" and "/" separate; a drive letter may lead; "." and ".." work within
// the drive; directory components match host names without regard to
// case, and short names too. Wildcards in a directory component, an empty
// component, an unknown drive or a missing directory: path not found.
ResolvedPath resolve_dos_path(const DriveSetup& setup, ListingCache& listings, std::string_view dos_path,
                              Freshness freshness);

}  // namespace pc::dos
