#include "support/kernel_volume.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/run_program.hpp"

namespace q7test {

namespace {

// Room for a few dozen small files: FAT16, as on a small card; NTFS with
// an MFT that has room for them once in use.
constexpr const char* fat_size = "32M";
constexpr const char* ntfs_size = "64M";

const char* type_of(KernelDriver driver) { return driver == KernelDriver::Vfat ? "vfat" : "ntfs3"; }

std::string made_fat_volume(const std::string& image) {
    return "truncate -s " + std::string(fat_size) + " " + shell_quoted(image) + " && mkfs.vfat -F 16 " +
           shell_quoted(image) + " >/dev/null";
}

// A fresh mkntfs volume has an MFT that 6.1's ntfs3 cannot extend (making
// a file answers ENOSPC) until ntfs-3g has made and removed some files, as
// on a volume in use. ntfs-3g runs in the foreground so that its last
// write is known to be done.
std::string made_ntfs_volume(const std::string& image, const std::string& point) {
    const std::string i = shell_quoted(image), m = shell_quoted(point);
    return "truncate -s " + std::string(ntfs_size) + " " + i + " && mkntfs -F -q -f " + i + " && { ntfs-3g -o no_detach " +
           i + " " + m + " & daemon=$!; tries=0; until mountpoint -q " + m +
           "; do tries=$((tries+1)); [ $tries -lt 300 ] || exit 1; sleep 0.1; done; mkdir " + m +
           "/.use && for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do : > " + m + "/.use/$n; done && rm -r " +
           m + "/.use; umount " + m + "; wait $daemon; }";
}

}  // namespace

KernelVolume::KernelVolume(KernelDriver driver, const std::string& options) : driver(driver), options(options) {
    if (geteuid() != 0) {
        why_not = "mounting an image through a loop device needs the superuser";
        return;
    }
    if (!has_driver()) return;
    const bool fat = driver == KernelDriver::Vfat;
    if (run_shell(fat ? "command -v mkfs.vfat && command -v mattrib" : "command -v mkntfs && command -v ntfs-3g")
            .exit_code != 0) {
        why_not = fat ? "mkfs.vfat or mattrib is missing (setup.sh --tests installs dosfstools and mtools)"
                      : "mkntfs or ntfs-3g is missing (setup.sh --tests installs ntfs-3g)";
        return;
    }
    const std::string directory = make_temp_directory();
    image = directory + "/volume.img";
    mount_point = directory + "/mounted";
    mkdir(mount_point.c_str(), 0755);
    // Other users reach the volume where its mount options let them.
    chmod(directory.c_str(), 0755);
    const ProgramRun made =
        run_shell("{ " + (fat ? made_fat_volume(image) : made_ntfs_volume(image, mount_point)) + "; } 2>&1");
    if (made.exit_code != 0) {
        why_not = "cannot make the volume: " + made.output;
        return;
    }
    mount();
}

KernelVolume::~KernelVolume() { unmount(); }

bool KernelVolume::has_driver() {
    if (driver == KernelDriver::Vfat) {
        // The module loads on first use; asked for here so that the answer
        // is in the list of the kernel's file systems.
        run_shell("modprobe -q vfat 2>&1");
        if (run_shell("grep -qw vfat /proc/filesystems").exit_code == 0) return true;
        why_not = "this kernel has no vfat (the lab, tests/lab, boots Debian 12's, which has)";
    } else {
        // Debian 12's kernel is built without ntfs3: the lab loads the module it built.
        const char* module = std::getenv("LAB_NTFS3_MODULE");
        if (access("/sys/module/ntfs3", F_OK) == 0 ||
            (module && run_shell("insmod " + shell_quoted(module) + " 2>&1").exit_code == 0))
            return true;
        const char* missing = std::getenv("LAB_NTFS3_MISSING");
        why_not = "this kernel has no ntfs3 driver (the lab on Debian 12's kernel builds one)" +
                  (missing ? std::string(": ") + missing : std::string());
    }
    without_driver = true;
    return false;
}

bool KernelVolume::mount() {
    if (mounted) return true;
    const ProgramRun run = run_shell("mount -t " + std::string(type_of(driver)) + " -o loop" +
                                     (options.empty() ? "" : "," + options) + " " + shell_quoted(image) + " " +
                                     shell_quoted(mount_point) + " 2>&1");
    mounted = run.exit_code == 0;
    if (!mounted) why_not = "cannot mount the volume: " + run.output;
    return mounted;
}

bool KernelVolume::unmount() {
    if (!mounted) return true;
    const ProgramRun run = run_shell("umount " + shell_quoted(mount_point) + " 2>&1");
    if (run.exit_code != 0) {
        why_not = "umount failed: " + run.output;
        return false;
    }
    mounted = false;
    return true;
}

bool KernelVolume::remount(const std::string& new_options) {
    if (!unmount()) return false;
    options = new_options;
    return mount();
}

}  // namespace q7test
