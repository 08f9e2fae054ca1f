#pragma once
// DOS file services over host directories: the disk transfer area, the
// file search and the attribute byte.
#include <sys/types.h>

#include <array>
#include <cstdint>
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

    // The bytes of the caller's memory that these services would read for
    // `registers` now, as they read them: the name at DS:DX up to its NUL,
    // or the transfer area's address and its search record. Two requests
    // alike in their registers and these bytes are the same request.
    std::string memory_read_by(const CpuRegisters& registers) const;

    // The names the program sets attributes of come from the record its
    // searches leave in its transfer area, so setting that area and the
    // searches must reach DOS as the program made them. Once one did not
    // (guest code answered it, or changed it on its way), DOS changes no
    // file for the program in this run; and it changes one only while the
    // transfer area holds what the latest search left there. A program
    // that never searched names its files itself.
    void program_asks(const CpuRegisters& registers);  // raised, before any handler: AH = 1Ah, 4Eh, 4Fh
    void program_served(uint8_t function);                // DOS served it as the program made it
    void program_request_over();                          // its raise has come back
    bool may_change_files_for_program() const;

    // What the run's searches have cost the host so far.
    const SearchCosts& search_costs() const { return search_costs_; }

    // The run is over: a search left unfinished gives the working
    // directory back, as it was at power-on.
    void end_searches() { entry_xattr_.go_back(); }

private:
    DosResult search_over();
    DosResult report_hit(const FileSearch& search, uint32_t number, char drive, std::optional<SearchHit> hit);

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
    // The transfer area's address and its search record, as bytes kept
    // in place (looked at twice for every file a program searches).
    using TransferAreaBytes = std::array<uint8_t, 4 + search_record_bytes>;
    TransferAreaBytes transfer_area_bytes() const;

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
    SearchCosts search_costs_;
    FarAddress transfer_area_;
    // The program's requests that pick names: one awaiting DOS, one that
    // never reached it as made, whether it searched, and the transfer
    // area as its latest search left it.
    bool program_request_awaited_ = false;
    bool program_request_astray_ = false;
    bool program_searched_ = false;
    TransferAreaBytes left_by_search_{};
    DosStamps stamps_;
    std::map<std::string, uint16_t> set_attributes_faults_;  // upper-case short name -> code
};

}  // namespace pc::dos
