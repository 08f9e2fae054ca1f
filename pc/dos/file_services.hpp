#pragma once
// DOS file services over host directories: the disk transfer area, the
// file search and the attribute byte.
#include <sys/types.h>

#include <map>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/dos/disk_transfer_area.hpp"
#include "pc/dos/dos_paths.hpp"
#include "pc/dos/dos_result.hpp"
#include "pc/dos/entry_xattr.hpp"
#include "pc/dos/file_search.hpp"
#include "pc/dos/host_attributes.hpp"
#include "pc/memory.hpp"

namespace pc::dos {

// Everything the file services keep during a run: the drives and their
// handles, the listings read, the searches, the transfer area, how
// entries' extended attributes are read on this kernel. The machine
// holds the one instance, built at power-on; its names and records lie in
// `memory`. What it takes from the host (the drives' directories, the
// user, the creation mask) it takes at the first file service asked for,
// so that a program that asks for none costs the host nothing.
class FileServices {
public:
    FileServices(const MachineDescription& description, Memory& memory);

    DosResult set_disk_transfer_area(CpuRegisters& registers);  // AH = 1Ah, DS:DX
    DosResult find_first_file(CpuRegisters& registers);         // AH = 4Eh
    DosResult find_next_file(CpuRegisters& registers);          // AH = 4Fh
    DosResult file_attributes(CpuRegisters& registers);         // AH = 43h, AL = 0 get, 1 set

    // The run is over: a search left unfinished gives the working
    // directory back, as it was at power-on.
    void end_searches() { entry_xattr_.go_back(); }

private:
    DosResult search_over();
    DosResult report_hit(const FileSearch& search, uint32_t number, char drive, const std::optional<SearchHit>& hit);

    // The entry the latest search result showed, and its attribute byte
    // then: a program that sets that entry's attributes computed them
    // from what it was shown.
    struct ShownEntry {
        std::shared_ptr<const DirectoryListing> directory;
        uint32_t index = 0;
        HostFile file;
    };

    // What the services take from the host, once.
    struct HostSide {
        DriveSetup drives;
        mode_t creation_mask = 022;
        Caller caller;  // the user and groups the run acts for
        HandleReopener reopener;
    };
    HostSide& host();

    Memory& memory_;
    MachineDescription drive_description_;  // the description's drives and directory
    std::optional<HostSide> host_;
    // A search left unfinished leaves the working directory in its
    // directory until it ends (end_searches, or the file services' end).
    EntryXattr entry_xattr_;
    ListingCache listings_{entry_xattr_};
    ShownEntry last_shown_;
    DriveSetup drives_;
    SearchTable searches_;
    FarAddress transfer_area_;
    DosStamps stamps_;
    std::map<std::string, uint16_t> set_attributes_faults_;  // upper-case short name -> code
};

}  // namespace pc::dos
