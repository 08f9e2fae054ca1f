/*
 * Answers the DOS calls that search directories, get or set file attributes and move the transfer
 * area. A find leaves its number and position in the guest's transfer area, and find next picks
 * them up from there. The latest hit is also kept in `last_shown_`, which the attribute call uses
 * to find the name quickly and to tell which bits the caller means to change. Separately,
 * `program_asks`, `program_served` and `program_request_over` follow each request of a program, so
 * that `may_change_files_for_program` can tell whether its searches were answered here and their
 * results left as they were.
 */
#include "pc/dos/file_services.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "pc/dos/host_attributes.hpp"
#include "pc/dos/search_pattern.hpp"
#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::dos {

namespace {

// DOS paths are far shorter; a string without its NUL this far in is
// not a path.
constexpr uint16_t longest_path = 256;

// Bytes from segment:offset on, offsets wrapping inside the segment, as
// read_byte reads them one by one; in one copy or two.
void read_in_segment(const Memory& memory, uint16_t segment, uint16_t offset, std::span<uint8_t> bytes) {
    // With offset 0xFFF0 and 32 bytes, 16 come from the segment's end and 16 from its offset 0.
    // Without a wrap the second read gets an empty span.
    const size_t before_wrap = std::min<size_t>(bytes.size(), 0x10000u - offset);
    memory.read_bytes(linear_address(segment, offset), bytes.first(before_wrap));
    memory.read_bytes(linear_address(segment, 0), bytes.subspan(before_wrap));
}

// The bytes a name at `segment`:`offset` takes: up to and with its NUL,
// or all that are looked at.
std::string asciz_bytes(const Memory& memory, uint16_t segment, uint16_t offset) {
    std::array<uint8_t, longest_path> bytes;
    // Most names end within their first bytes: those are read first.
    constexpr size_t first_look = 32;
    read_in_segment(memory, segment, offset, std::span(bytes).first(first_look));
    auto nul = std::find(bytes.begin(), bytes.begin() + first_look, 0);
    if (nul == bytes.begin() + first_look) {
        // The sum is cut to 16 bits so that this read wraps as the first one does: 0xFFF0 + 32
        // gives 0x0010.
        read_in_segment(memory, segment, uint16_t(offset + first_look), std::span(bytes).subspan(first_look));
        nul = std::find(nul, bytes.end(), 0);
    }
    // The NUL is kept so that `read_asciz` can tell a finished name from 256 bytes without an end.
    return std::string(bytes.begin(), nul == bytes.end() ? nul : nul + 1);
}

// Empty when no NUL comes within `longest_path` bytes, so the longest text accepted has 255
// characters. A lone NUL gives an empty string, which is a value and not a failure.
std::optional<std::string> read_asciz(const Memory& memory, uint16_t segment, uint16_t offset) {
    std::string text = asciz_bytes(memory, segment, offset);
    if (text.empty() || text.back() != '\0') return std::nullopt;
    text.pop_back();
    return text;
}

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up stay as they are.
std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// umask tells the old mask only by setting a new one, so the old one is put back at once.
mode_t current_creation_mask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

// Until the program sets its own, the transfer area is DOS's default at offset 80h of the PSP. The
// drives are only noted here; `host` sets them up at the first call that needs them.
FileServices::FileServices(const MachineDescription& description, Memory& memory)
    : memory_(memory), transfer_area_{layout::psp_segment, 0x0080} {
    drive_description_.drives = description.drives;
    drive_description_.directory = description.directory;
    // Keys are upper-cased, so two names that differ only in case become one entry, and the later
    // code replaces the earlier.
    for (const auto& [name, code] : description.set_attributes_faults) set_attributes_faults_[upper_ascii(name)] = code;
}

// The creation mask and the caller's identity are taken once, at first use; later calls work with
// those same values.
FileServices::HostSide& FileServices::host() {
    if (!host_) {
        DriveSetup drives = drive_setup_from(drive_description_, listings_);
        host_.emplace(HostSide{std::move(drives), current_creation_mask(), this_process_caller(), {}});
    }
    return *host_;
}

DosResult FileServices::report_hit(const FileSearch& search, uint32_t number, char drive,
                                   std::optional<SearchHit> hit) {
    if (!hit) return search_over();
    write_search_result(memory_, transfer_area_, drive, search, number, *hit, search.directory->entries[hit->index],
                        stamps_);
    // The file is moved out of the hit, so the result has to be written before this. The listing
    // is held along with the index, which therefore stays good even when the search drops out of
    // the table.
    last_shown_ = {search.directory, hit->index, std::move(hit->file)};
    return DosResult::success();
}

DosResult FileServices::search_over() {
    // The working directory is the shell's again.
    entry_xattr_.go_back();
    return DosResult::failure(error_code::no_more_files);
}

DosResult FileServices::set_disk_transfer_area(CpuRegisters& registers) {
    transfer_area_ = {registers.ds, registers.dx};
    return DosResult::success();
}

// The area's address comes first, low bytes before high, then its contents. Comparing two such
// snapshots thus also notices an area moved to a place that happens to hold the same bytes.
FileServices::TransferAreaBytes FileServices::transfer_area_bytes() const {
    TransferAreaBytes bytes{uint8_t(transfer_area_.segment), uint8_t(transfer_area_.segment >> 8),
                            uint8_t(transfer_area_.offset), uint8_t(transfer_area_.offset >> 8)};
    read_in_segment(memory_, transfer_area_.segment, transfer_area_.offset, std::span(bytes).subspan(4));
    return bytes;
}

// The guest memory a call takes as input: the name for 43h and 4Eh, the transfer area for 4Fh.
// Other functions, 1Ah among them with its address in registers, give an empty string.
std::string FileServices::memory_read_by(const CpuRegisters& registers) const {
    switch (registers.ah()) {
        case 0x43:
        case 0x4E: return asciz_bytes(memory_, registers.ds, registers.dx);
        case 0x4F: {
            const TransferAreaBytes bytes = transfer_area_bytes();
            return std::string(bytes.begin(), bytes.end());
        }
        default: return {};
    }
}

namespace {

// 1Ah belongs here because it decides where later searches put their results and where find next
// looks for its position.
bool picks_names(const CpuRegisters& registers) {
    return registers.ah() == 0x1A || registers.ah() == 0x4E || registers.ah() == 0x4F;
}

}  // namespace

// Opens a request that `program_served` has to close. If `program_request_over` comes first, the
// request was answered elsewhere or not at all.
void FileServices::program_asks(const CpuRegisters& registers) {
    if (!picks_names(registers)) return;
    program_request_awaited_ = true;
    if (registers.ah() != 0x1A) program_searched_ = true;
}

void FileServices::program_served(uint8_t function) {
    program_request_awaited_ = false;
    // 1Ah keeps the older snapshot. After a search, a move to another address therefore makes the
    // comparison fail until the next find is served.
    if (function != 0x1A) left_by_search_ = transfer_area_bytes();
}

// Does nothing after `program_served`, which has already lowered the flag.
void FileServices::program_request_over() {
    if (program_request_awaited_) program_request_astray_ = true;
    program_request_awaited_ = false;
}

// A program that has not searched passes without a comparison. One that has must still have the
// transfer area at the address and with the bytes the last served find left; a single request gone
// astray refuses whatever the area holds.
bool FileServices::may_change_files_for_program() const {
    if (program_request_astray_) return false;
    return !program_searched_ || left_by_search_ == transfer_area_bytes();
}

DosResult FileServices::find_first_file(CpuRegisters& registers) {
    const std::optional<std::string> spec = read_asciz(memory_, registers.ds, registers.dx);
    if (!spec) return DosResult::failure(error_code::path_not_found);
    const ResolvedPath resolved = resolve_dos_path(host().drives, listings_, *spec, Freshness::Now);
    if (!resolved.ok()) return DosResult::failure(resolved.error());
    const PathPlace& place = resolved.value();
    // "SUB\" names a directory and no file in it; "A.TXT.BAK" no DOS name.
    if (place.last_component.empty() || has_second_dot(place.last_component))
        return DosResult::failure(error_code::no_more_files);

    FileSearch search;
    search.directory = place.directory;
    search.pattern = search_pattern(place.last_component);
    search.attributes = registers.cl();
    // The first hit is sought before the search is registered, so a search that finds nothing
    // takes no number and pushes no older one out of the table.
    std::optional<SearchHit> hit = next_hit(host().drives.drives.at(place.drive), search, 0, entry_xattr_, search_costs_);
    if (!hit) return search_over();
    const uint32_t number = searches_.start(search);
    registers.ax = 0;
    return report_hit(search, number, place.drive, std::move(hit));
}

DosResult FileServices::find_next_file(CpuRegisters& registers) {
    // The position comes from guest memory and can hold anything. An unknown number, or one whose
    // search was dropped, ends as no more files; an index past the listing's end makes `next_hit`
    // find nothing. The table keeps no position, so a copied transfer area goes on from its own.
    const SearchPosition position = read_search_position(memory_, transfer_area_);
    const FileSearch* search = searches_.find(position.number);
    if (!search) return DosResult::failure(error_code::no_more_files);
    const auto drive = host().drives.drives.find(search->directory->drive);
    if (drive == host().drives.drives.end()) return DosResult::failure(error_code::no_more_files);
    std::optional<SearchHit> hit = next_hit(drive->second, *search, position.next_index, entry_xattr_, search_costs_);
    registers.ax = 0;
    return report_hit(*search, position.number, drive->first, std::move(hit));
}

DosResult FileServices::file_attributes(CpuRegisters& registers) {
    const uint8_t function = registers.al();
    if (function > 1) return DosResult::failure(error_code::invalid_function);
    const std::optional<std::string> path = read_asciz(memory_, registers.ds, registers.dx);
    if (!path) return DosResult::failure(error_code::path_not_found);
    const ResolvedPath resolved = resolve_dos_path(host().drives, listings_, *path, Freshness::AsRead);
    if (!resolved.ok()) return DosResult::failure(resolved.error());
    const PathPlace& place = resolved.value();
    if (place.last_component.empty() || has_wildcards(place.last_component))
        return DosResult::failure(error_code::file_not_found);
    std::shared_ptr<const DirectoryListing> directory = place.directory;
    std::optional<uint32_t> index;
    // Most often the name is the one the latest search result gave, as it
    // gave it.
    if (last_shown_.directory == directory &&
        (place.last_component == display_name(directory->entries[last_shown_.index].short_name) ||
         short_name_from_text(place.last_component) == directory->entries[last_shown_.index].short_name))
        index = last_shown_.index;
    else index = find_entry(*directory, place.last_component);
    if (!index) {
        // It may have been made since the directory was read.
        directory = listings_.list(host().drives.drives.at(place.drive), place.drive, directory->components, true);
        if (!directory) return DosResult::failure(error_code::file_not_found);
        index = find_entry(*directory, place.last_component);
        if (!index) return DosResult::failure(error_code::file_not_found);
    }
    // Taken from `directory`, not `place.directory`: after a second reading the index belongs to
    // the newer listing.
    const DirectoryEntry& entry = directory->entries[*index];
    const Drive& drive = host().drives.drives.at(place.drive);

    if (function == 0) {
        const std::optional<HostFile> file = look_at_entry(drive, *directory, entry.host_name, entry_xattr_);
        entry_xattr_.go_back();  // one look, no search going on
        if (!file) return DosResult::failure(error_code::file_not_found);
        registers.cx = file->attribute_byte;
        registers.ax = file->attribute_byte;
        return DosResult::success();
    }
    // The configured failures concern setting only and come before the file is taken, so a failing
    // call leaves it untouched.
    if (!set_attributes_faults_.empty()) {
        const auto fault = set_attributes_faults_.find(display_name(entry.short_name));
        if (fault != set_attributes_faults_.end()) return DosResult::failure(fault->second);
    }
    // CX is tested at full width, before it is cut to a byte below. One bit outside the changeable
    // ones refuses the whole call.
    if (registers.cx & ~uint16_t(attribute::changeable)) return DosResult::failure(error_code::access_denied);
    // The earlier look counts only when both the listing object and the index match; otherwise the
    // file's present state is the basis.
    const bool shown = last_shown_.directory == directory && last_shown_.index == *index;
    Taking taking = take_entry(drive, *directory, entry.host_name, shown ? &last_shown_.file : nullptr, host().caller,
                               host().reopener);
    if (!taking.ok()) return DosResult::failure(taking.error());
    // A reference into `taking`, which has to live until the change is done.
    HeldFile& held = taking.value();
    // The bits the caller changes: against what a search showed it, or
    // the file as it is. Another run may have changed the file since; its
    // lock is held now: the changed bits go onto the file as it is, the
    // others stay as they are.
    uint8_t wanted = uint8_t(registers.cx);
    const uint8_t basis = shown ? last_shown_.file.attribute_byte : held.state.attribute_byte;
    // Say a search showed 0x20, the caller asks for 0x21 and the file has meanwhile become 0x22.
    // Only 0x01 differs from what was shown, so the result is 0x23: the caller's bit is set and
    // the other run's 0x02 survives.
    const uint8_t changed = (basis ^ wanted) & attribute::changeable;
    wanted = uint8_t((held.state.attribute_byte & ~changed) | (wanted & changed));
    const DosResult result = change_host_attributes(held, wanted, changed, host().creation_mask);
    if (result.ok()) registers.ax = 0;
    return result;
}

}  // namespace pc::dos
