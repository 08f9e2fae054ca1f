#include "pc/dos/file_services.hpp"

#include <sys/stat.h>

#include <map>
#include <string>

#include "pc/dos/disk_transfer_area.hpp"
#include "pc/dos/dos_paths.hpp"
#include "pc/dos/file_search.hpp"
#include "pc/dos/host_attributes.hpp"
#include "pc/dos/search_pattern.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::dos {

namespace {

// DOS paths are far shorter; a string without its NUL this far in is
// not a path.
constexpr uint16_t longest_path = 256;

struct FileServices {
    DriveSetup drives;
    FarAddress transfer_area{layout::psp_segment, 0x0080};
    std::map<std::string, uint16_t> set_attributes_faults;  // upper-case short name -> code
};

FileServices& services() {
    static FileServices s;
    return s;
}

std::optional<std::string> read_asciz(uint16_t segment, uint16_t offset) {
    std::string text;
    for (uint16_t i = 0; i < longest_path; ++i) {
        const uint8_t c = read_byte(segment, uint16_t(offset + i));
        if (c == 0) return text;
        text += char(c);
    }
    return std::nullopt;
}

std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The entry a DOS path names, with its state now.
struct NamedFile {
    uint16_t error = 0;
    DirectoryEntry entry;
    HostFile file;
};

NamedFile named_file(uint16_t segment, uint16_t offset) {
    NamedFile named;
    const std::optional<std::string> path = read_asciz(segment, offset);
    if (!path) {
        named.error = error_code::path_not_found;
        return named;
    }
    const ResolvedPath resolved = resolve_dos_path(services().drives, *path);
    if (resolved.error) {
        named.error = resolved.error;
        return named;
    }
    named.error = error_code::file_not_found;
    if (resolved.last_component.empty() || has_wildcards(resolved.last_component)) return named;
    std::shared_ptr<const DirectoryListing> directory = resolved.directory;
    std::optional<uint32_t> index = find_entry(*directory, resolved.last_component);
    if (!index) {
        // It may have been made since the directory was read.
        directory = list_directory(directory->host_path, services().drives.drives.at(resolved.drive).real_root, true);
        if (!directory) return named;
        index = find_entry(*directory, resolved.last_component);
        if (!index) return named;
    }
    named.entry = directory->entries[*index];
    std::optional<HostFile> file =
        examine_host_file(host_child_path(directory->host_path, named.entry.host_name), named.entry.host_name);
    if (!file) return named;
    named.file = std::move(*file);
    named.error = 0;
    return named;
}

DosResult report_hit(const FileSearch& search, uint32_t number, char drive, const std::optional<SearchHit>& hit) {
    if (!hit) return DosResult::failure(error_code::no_more_files);
    write_search_result(services().transfer_area, drive, search, number, *hit,
                        search.directory->entries[hit->index]);
    return DosResult::success();
}

}  // namespace

void start_file_services(const MachineDescription& description) {
    forget_searches();
    forget_listings();
    FileServices& s = services();
    s = FileServices();
    s.drives = drive_setup_from(description);
    for (const auto& [name, code] : description.set_attributes_faults) s.set_attributes_faults[upper_ascii(name)] = code;
    const mode_t mask = umask(0);
    umask(mask);
    set_creation_mask(mask);
}

DosResult set_disk_transfer_area(CpuRegisters& registers) {
    services().transfer_area = {registers.ds, registers.dx};
    return DosResult::success();
}

DosResult find_first_file(CpuRegisters& registers) {
    const std::optional<std::string> spec = read_asciz(registers.ds, registers.dx);
    if (!spec) return DosResult::failure(error_code::path_not_found);
    const ResolvedPath resolved = resolve_dos_path(services().drives, *spec);
    if (resolved.error) return DosResult::failure(resolved.error);
    if (resolved.last_component.empty()) return DosResult::failure(error_code::path_not_found);

    FileSearch search;
    search.directory = resolved.directory;
    search.pattern = search_pattern(resolved.last_component);
    search.attributes = registers.cl();
    const std::optional<SearchHit> hit = next_hit(search, 0);
    if (!hit) return DosResult::failure(error_code::no_more_files);
    const uint32_t number = start_search(search);
    registers.ax = 0;
    return report_hit(search, number, resolved.drive, hit);
}

DosResult find_next_file(CpuRegisters& registers) {
    const FarAddress area = services().transfer_area;
    const SearchPosition position = read_search_position(area);
    const FileSearch* search = find_search(position.number);
    if (!search) return DosResult::failure(error_code::no_more_files);
    const char drive = char('A' - 1 + read_byte(area.segment, area.offset));
    const std::optional<SearchHit> hit = next_hit(*search, position.next_index);
    registers.ax = 0;
    return report_hit(*search, position.number, drive, hit);
}

DosResult file_attributes(CpuRegisters& registers) {
    const uint8_t function = registers.al();
    if (function > 1) return DosResult::failure(error_code::invalid_function);
    const NamedFile named = named_file(registers.ds, registers.dx);
    if (named.error) return DosResult::failure(named.error);

    if (function == 0) {
        registers.cx = named.file.attribute_byte;
        registers.ax = named.file.attribute_byte;
        return DosResult::success();
    }
    const auto fault = services().set_attributes_faults.find(display_name(named.entry.short_name));
    if (fault != services().set_attributes_faults.end()) return DosResult::failure(fault->second);
    if (registers.cx & ~uint16_t(attribute::changeable)) return DosResult::failure(error_code::access_denied);
    const DosResult result = change_host_attributes(named.file, uint8_t(registers.cx));
    if (result.ok()) registers.ax = 0;
    return result;
}

}  // namespace pc::dos
