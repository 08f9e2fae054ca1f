#pragma once
// A file system that keeps DOS's attributes itself, on one of the kernel's
// own drivers, for one test: FAT16 on vfat, or NTFS on ntfs3, made as an
// image in a temporary directory, mounted through a loop device on a
// directory beside it and unmounted when the record goes. Once unmounted,
// the image is what the file system's own tools read (volume_views.hpp).
// It needs the superuser and a kernel with the driver: Debian 12's has
// vfat, and ntfs3 where the module was built for it (LAB_NTFS3_MODULE names
// it, as the lab, tests/lab, does). Where one is missing, `failure()` says
// so.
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
    // The failure is that the running kernel has no such driver, which no
    // installation gives.
    bool no_driver_here() const { return without_driver; }
    // The mounted volume's root directory.
    const std::string& root() const { return mount_point; }
    // The image, for the file system's own tools while it is not mounted.
    const std::string& image_path() const { return image; }

    // Mounts it again with the options it was last mounted with.
    bool mount();
    bool unmount();
    // Mounts the volume again with other options, files made before kept.
    bool remount(const std::string& options);

private:
    bool has_driver();

    KernelDriver driver;
    std::string options, image, mount_point;
    bool mounted = false;
    std::string why_not;
    bool without_driver = false;
};

}  // namespace q7test
