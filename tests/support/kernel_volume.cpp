#include "support/kernel_volume.hpp"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/run_program.hpp"

namespace q7test {

namespace {

constexpr const char* ntfs3_word = "system.ntfs_attrib";

// A fresh mkntfs volume has an MFT that 6.1's ntfs3 cannot extend (making
// a file answers ENOSPC) until ntfs-3g has made and removed some files, as
// on a volume in use.
std::string made_ntfs_volume(const std::string& image, const std::string& point) {
    const std::string i = shell_quoted(image), m = shell_quoted(point);
    return "truncate -s 32M " + i + " && mkntfs -F -q -f " + i + " && { ntfs-3g -o no_detach " + i + " " + m +
           " & daemon=$!; tries=0; until mountpoint -q " + m +
           "; do tries=$((tries+1)); [ $tries -lt 300 ] || exit 1; sleep 0.1; done; mkdir " + m +
           "/.use && for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do : > " + m + "/.use/$n; done && rm -r " +
           m + "/.use; umount " + m + "; wait $daemon; }";
}

}  // namespace

KernelVolume::KernelVolume(KernelDriver driver, const std::string& options) : driver(driver) {
    if (geteuid() != 0) {
        why_not = "mounting an image through a loop device needs the superuser";
        return;
    }
    const std::string directory = make_temp_directory();
    image = directory + "/volume.img";
    mount_point = directory + "/mounted";
    mkdir(mount_point.c_str(), 0755);
    // Other users reach the volume where its mount options let them.
    chmod(directory.c_str(), 0711);
    std::string make;
    if (driver == KernelDriver::Vfat) {
        make = "truncate -s 32M " + shell_quoted(image) + " && mkfs.vfat -F 16 " + shell_quoted(image) + " >/dev/null";
    } else {
        // Debian 12's kernel is built without ntfs3: the lab loads the module it built.
        const char* module = std::getenv("LAB_NTFS3_MODULE");
        if (access("/sys/module/ntfs3", F_OK) != 0 &&
            (!module || run_shell("insmod " + shell_quoted(module) + " 2>&1").exit_code != 0)) {
            why_not = "this kernel has no ntfs3 driver (the lab on Debian 12's kernel builds one)";
            return;
        }
        make = made_ntfs_volume(image, mount_point);
    }
    const ProgramRun made = run_shell("{ " + make + "; } 2>&1");
    if (made.exit_code != 0) {
        why_not = "cannot make the volume: " + made.output;
        return;
    }
    mount(options);
}

KernelVolume::~KernelVolume() {
    if (mounted) run_shell("umount " + shell_quoted(mount_point) + " 2>&1");
}

bool KernelVolume::mount(const std::string& options) {
    const std::string type = driver == KernelDriver::Vfat ? "vfat" : "ntfs3";
    const ProgramRun run = run_shell("mount -t " + type + " -o loop" + (options.empty() ? "" : "," + options) + " " +
                                     shell_quoted(image) + " " + shell_quoted(mount_point) + " 2>&1");
    mounted = run.exit_code == 0;
    if (!mounted) {
        why_not = run.output.find("unknown filesystem type") != std::string::npos
                      ? "this kernel has no " + type + " driver (the lab on Debian 12's kernel has)"
                      : "cannot mount the volume: " + run.output;
    }
    return mounted;
}

bool KernelVolume::remount(const std::string& options) {
    if (mounted && run_shell("umount " + shell_quoted(mount_point) + " 2>&1").exit_code != 0) return false;
    mounted = false;
    return mount(options);
}

long KernelVolume::word(const std::string& path) const {
    uint32_t word = 0;
    if (driver == KernelDriver::Ntfs3)
        return getxattr(path.c_str(), ntfs3_word, &word, sizeof word) == sizeof word ? long(word) : -1;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool got = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &word) == 0;
    close(fd);
    return got ? long(word) : -1;
}

bool KernelVolume::set_word(const std::string& path, uint32_t word) const {
    if (driver == KernelDriver::Ntfs3) return setxattr(path.c_str(), ntfs3_word, &word, sizeof word, 0) == 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool set = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &word) == 0;
    close(fd);
    return set;
}

}  // namespace q7test
