#pragma once
// A real NTFS file system for one test: an image made with mkntfs in a
// temporary directory, mounted with ntfs-3g (FUSE) on a directory beside
// it, unmounted when the record goes. Mounting needs the superuser and
// /dev/fuse; where either is missing, `failure()` says so.
#include <sys/types.h>

#include <string>

namespace q7test {

class NtfsVolume {
public:
    // `options` go to ntfs-3g's -o ("ro" for a volume nothing may change).
    explicit NtfsVolume(const std::string& options = "");
    ~NtfsVolume();
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    const std::string& failure() const { return why_not; }
    // The failure is that the machine has no /dev/fuse, which no
    // installation gives (a container or chroot without it).
    bool no_fuse_here() const { return without_fuse; }
    // The mounted volume's root directory.
    const std::string& root() const { return mount_point; }

    // Unmounts and mounts the same image again with other options, so
    // that files made before are there; false (with `failure()`) when it
    // cannot.
    bool remount(const std::string& options);

private:
    bool mount(const std::string& options);
    void unmount();

    std::string image, mount_point, log;
    pid_t daemon = -1;
    std::string why_not;
    bool without_fuse = false;
};

// The NTFS attribute word of a file as getfattr reads it from
// system.ntfs_attrib_be; -1 when getfattr reads none.
long ntfs_word_by_getfattr(const std::string& path);
// Sets it with setfattr; false when setfattr fails.
bool set_ntfs_word_by_setfattr(const std::string& path, uint32_t word);
// Gives a file the DOS name `name` with setfattr (system.ntfs_dos_name),
// as Windows gives one; false when setfattr fails.
bool set_ntfs_dos_name_by_setfattr(const std::string& path, const std::string& name);

}  // namespace q7test
