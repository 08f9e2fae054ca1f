#pragma once
// Each file system's own view of a file's DOS attributes, read (and set)
// the way that file system's own driver and tools do, not through the
// system under test: FAT's byte by vfat's ioctl and by mtools on the
// unmounted image, NTFS's word by ntfs3's attribute and by ntfsinfo on the
// unmounted image, and an SMB server's word by smbclient.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace q7test {

class KernelVolume;
class SambaServer;

// A file's attribute byte by vfat's FAT_IOCTL_GET_ATTRIBUTES; -1 when it
// cannot be read.
long fat_byte_by_ioctl(const std::string& path);
bool set_fat_byte_by_ioctl(const std::string& path, uint32_t byte);

// The byte mtools' mattrib reads for the entry `path` ("::/LONGNA~1.TXT")
// of an unmounted image; -1 when it finds no such entry.
long byte_by_mattrib(const std::string& image, const std::string& path);
// Whether that byte has read-only; empty when mattrib finds no such entry.
std::optional<bool> read_only_by_mattrib(const std::string& image, const std::string& path);
// The bytes mattrib reads, by name in the volume's root: the volume is
// unmounted first, for good.
std::map<std::string, long> bytes_by_mattrib(KernelVolume& fat, const std::vector<std::string>& names);

// One entry of a directory as FAT keeps it.
struct FatEntryOnDisk {
    std::string long_name;  // the short name itself where the entry has no long one
    std::string size;       // in bytes, or "<DIR>"
};

// mtools' listing of a directory of the unmounted image ("::" the root,
// "::/Sub dir" below it), by short name as FAT keeps it ("LONGNA~1.TXT").
std::map<std::string, FatEntryOnDisk> entries_by_mdir(const std::string& image, const std::string& directory = "::");

// A file's NTFS attribute word as ntfs3 offers it (system.ntfs_attrib);
// -1 when it cannot be read.
long ntfs3_word_by_xattr(const std::string& path);
bool set_ntfs3_word_by_xattr(const std::string& path, uint32_t word);
// The words ntfsinfo reads from the image ($STANDARD_INFORMATION), by path
// from the volume's root: the volume is unmounted first, for good. -1 for
// a path ntfsinfo does not find.
std::map<std::string, long> words_by_ntfsinfo(KernelVolume& ntfs, const std::vector<std::string>& paths);

// The server's attribute word for a name in its share, as smbclient's
// allinfo shows it; -1 when it shows none.
int word_by_allinfo(const SambaServer& server, const std::string& name);
// Sets exactly these DOS bits (of R, H, S and A) with smbclient's setmode;
// false unless allinfo then shows them.
bool set_bits_by_setmode(const SambaServer& server, const std::string& name, int bits);

}  // namespace q7test
