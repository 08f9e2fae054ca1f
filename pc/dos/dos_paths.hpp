#pragma once
// Drives and paths: which host directory each drive letter stands for,
// the current drive and directory, and how a DOS path finds its host
// directory. A drive that a machine description maps is confined to its
// root: "..", links and the like never lead outside it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/description/machine_description.hpp"
#include "pc/dos/directory_listing.hpp"

namespace pc::dos {

struct Drive {
    std::string root;       // the host directory as given
    std::string real_root;  // its real path: what confines the drive
};

struct DriveSetup {
    std::map<char, Drive> drives;
    char current_drive = 'C';
    // The current directory: host names below the current drive's root;
    // empty optional when it does not exist.
    std::optional<std::vector<std::string>> current_directory;
};

// The built-in PC has one drive, C:, at the host's root, with the host's
// current directory as its own. A description maps drives instead; its
// "directory" names the current drive and directory, else the current
// directory is the root of C: (or of the first mapped drive).
DriveSetup drive_setup_from(const MachineDescription& description);

// Where a DOS path leads: the host directory that holds its last
// component, the listing of that directory, and the last component as
// given (a name or a pattern). `error` is 0 or path not found.
struct ResolvedPath {
    uint16_t error = 0;
    char drive = 0;
    std::shared_ptr<const DirectoryListing> directory;
    std::string last_component;
};

// "\" and "/" separate; a drive letter may lead; "." and ".." work within
// the drive; directory components match host names without regard to
// case, and short names too. Wildcards in a directory component, an empty
// component, an unknown drive or a missing directory: path not found.
ResolvedPath resolve_dos_path(const DriveSetup& setup, std::string_view dos_path);

}  // namespace pc::dos
