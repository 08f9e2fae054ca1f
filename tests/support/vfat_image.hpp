#pragma once
// A real FAT file system for one test: an image made with mkfs.vfat in a
// temporary directory, mounted by the kernel's vfat through a loop device
// on a directory beside it, unmounted when the record goes. Mounting needs
// the superuser and a kernel with vfat (Debian's has it; the suite runs
// these tests in the lab where the host's kernel has none); where either
// is missing, `failure()` says so. Once unmounted, the image is read with
// mtools, FAT's own view of its names and attributes.
#include <map>
#include <optional>
#include <string>

namespace q7test {

class VfatImage {
public:
    VfatImage();
    ~VfatImage();
    VfatImage(const VfatImage&) = delete;
    VfatImage& operator=(const VfatImage&) = delete;

    const std::string& failure() const { return why_not; }
    // The failure is that the running kernel has no vfat, which no
    // installation gives.
    bool no_vfat_here() const { return without_vfat; }
    // The mounted volume's root directory.
    const std::string& root() const { return mount_point; }
    // The image, for mtools (`mdir -i IMAGE ::`) while it is not mounted.
    const std::string& image_path() const { return image; }

    bool mount();
    bool unmount();

private:
    std::string image, mount_point;
    bool mounted = false;
    std::string why_not;
    bool without_vfat = false;
};

// One entry of a directory as FAT keeps it.
struct FatEntryOnDisk {
    std::string long_name;  // the short name itself where the entry has no long one
    std::string size;       // in bytes, or "<DIR>"
};

// mtools' listing of a directory of the unmounted image ("::" the root,
// "::/Sub dir" below it), by short name as FAT keeps it ("LONGNA~1.TXT").
std::map<std::string, FatEntryOnDisk> entries_by_mdir(const std::string& image, const std::string& directory = "::");

// Whether mtools' mattrib shows the entry `path` ("::/LONGNA~1.TXT") of the
// unmounted image read-only; empty when mattrib reads no such entry.
std::optional<bool> read_only_by_mattrib(const std::string& image, const std::string& path);

}  // namespace q7test
