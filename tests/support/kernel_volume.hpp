#pragma once
// A file system that keeps DOS's attributes itself, on one of the kernel's
// own drivers, for one test: FAT on vfat, or NTFS on ntfs3, made as an
// image in a temporary directory, mounted through a loop device beside it
// and unmounted when the record goes. It needs the superuser and a kernel
// with the driver: Debian 12's has vfat, and ntfs3 where the module was
// built for it (LAB_NTFS3_MODULE names it, as the lab on that kernel
// does). Where one is missing, `failure()` says so.
#include <cstdint>
#include <string>

namespace q7test {

enum class KernelDriver { Vfat, Ntfs3 };

class KernelVolume {
public:
    // `options` go to mount's -o beside the loop ("uid=54321,sys_immutable").
    explicit KernelVolume(KernelDriver driver, const std::string& options = "");
    ~KernelVolume();
    KernelVolume(const KernelVolume&) = delete;
    KernelVolume& operator=(const KernelVolume&) = delete;

    const std::string& failure() const { return why_not; }
    const std::string& root() const { return mount_point; }

    // Mounts the volume again with other options, files made before kept.
    bool remount(const std::string& options);

    // The attribute byte or word the file system keeps for a file, through
    // its driver's own interface (FAT_IOCTL_GET_ATTRIBUTES, system.ntfs_attrib);
    // -1 when it gives none.
    long word(const std::string& path) const;
    bool set_word(const std::string& path, uint32_t word) const;

private:
    bool mount(const std::string& options);

    KernelDriver driver;
    std::string image, mount_point;
    bool mounted = false;
    std::string why_not;
};

}  // namespace q7test
