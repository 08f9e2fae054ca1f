#pragma once
// Opening things inside a drive through the handle of its root directory.
// A mapped drive is confined: the kernel resolves every component, links
// included, beneath the root and refuses what would lead outside it at
// the moment of the call, whatever is renamed meanwhile. The built-in C:
// is the host's root, where links resolve as the host resolves them; a
// path at or below the shell's directory is looked up from that
// directory itself, held since start, never through its name again.
#include <string>
#include <vector>

#include "pc/base/unique_fd.hpp"

namespace pc::dos {

struct Drive {
    std::string root;        // the host directory as given
    UniqueFd handle;         // its directory, opened once at start
    bool confined = true;    // false for the host's root
    // On the built-in C: the shell's directory, held from start, and the
    // host names below the root that named it then, joined with "/".
    UniqueFd current;
    std::string current_path;
};

// The host names below the root joined with "/"; "." for the root itself.
std::string relative_path(const std::vector<std::string>& components);
std::string relative_path(const std::vector<std::string>& components, const std::string& last);

// openat2 beneath the drive's root (or a plain openat on the host's root,
// from the held shell's directory for a path at or below it); -1 with
// errno set when it cannot be opened.
int open_in_drive(const Drive& drive, const std::string& relative, int flags);

// "/proc/self/fd/N" or "/proc/self/fd/N/name": the object behind a handle
// for the calls that take no handle (extended attributes of an entry, the
// mode of a handle opened only as a path).
std::string handle_path(int fd);
std::string handle_path(int fd, const std::string& name);

// Opens the object behind a handle again, with other flags, through
// /proc/self/fd opened once: one component to look up per call instead
// of a path through /proc. It is opened at the first call, not before:
// looking it up costs more than a listing of a few files, which needs
// none.
class HandleReopener {
public:
    int reopen(int fd, int flags) const;  // -1 with errno set

private:
    mutable UniqueFd own_handles_;
    mutable bool opened_ = false;
};

}  // namespace pc::dos
