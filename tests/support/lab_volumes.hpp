#pragma once
// The file systems of the lab (tests/lab), each for one test: made and
// mounted by the lab's own helper (mount_vfat.sh, mount_cifs.sh,
// mount_ntfs3.sh) in a temporary directory, unmounted when the record
// goes, and read back the way each file system's own tools read it.
// Outside the lab (a kernel without vfat, cifs or ntfs3, no superuser),
// failure() says why.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace q7test {

// Whether this process runs in the lab's guest, where every volume here
// can be made.
bool inside_lab();

class LabVolume {
public:
    LabVolume(const LabVolume&) = delete;
    LabVolume& operator=(const LabVolume&) = delete;
    ~LabVolume();

    const std::string& failure() const { return why_not; }
    // The mounted volume's root directory.
    const std::string& root() const { return mount_point; }
    // Unmounts it for good (a second call does nothing).
    void unmount();

protected:
    // A volume in a temporary directory of its own, mounted on `point` in it.
    explicit LabVolume(const std::string& point);
    // Runs the helper `script` (in tests/lab) with `words`; `stop_command`
    // (a shell command) undoes it.
    void start(const std::string& script, const std::vector<std::string>& words, const std::string& stop_command);

    std::string directory, mount_point, stop, why_not;
    bool mounted = false;
};

// A FAT16 image on the kernel's vfat; `options` beside the loop
// (uid=, sys_immutable, ...).
class FatVolume : public LabVolume {
public:
    explicit FatVolume(const std::string& options = "");
    // A file's attribute byte by vfat's ioctl; -1 when it cannot be read.
    static int byte_by_ioctl(const std::string& path);
    static bool set_byte_by_ioctl(const std::string& path, int byte);
    // The bytes mtools reads from the image, by DOS name: the volume is
    // unmounted first, for good. -1 for a name mattrib does not find.
    std::map<std::string, int> bytes_by_mattrib(const std::vector<std::string>& names);

private:
    std::string image;
};

// A share of a Samba server in the guest, on the kernel's cifs client;
// the server serves it as `guest_account`.
class SmbVolume : public LabVolume {
public:
    explicit SmbVolume(const std::string& guest_account = "root");
    // The path the server itself has for a name in the share.
    std::string on_server(const std::string& name) const;
    // The attribute words smbclient's allinfo shows, by name; -1 for a
    // name it shows none for.
    std::map<std::string, int> words_by_smbclient(const std::vector<std::string>& names) const;
    // Sets exactly these DOS bits through smbclient's setmode.
    bool set_bits_by_smbclient(const std::string& name, int bits) const;

private:
    std::string smbclient(const std::string& commands) const;
};

// An NTFS volume on the kernel's ntfs3 (the module the lab built).
class Ntfs3Volume : public LabVolume {
public:
    Ntfs3Volume();
    // The file's NTFS attribute word as ntfs3 offers it (system.ntfs_attrib);
    // -1 when it cannot be read.
    static long word_by_xattr(const std::string& path);
    static bool set_word_by_xattr(const std::string& path, uint32_t word);
    // The words ntfsinfo reads from the image ($STANDARD_INFORMATION), by
    // path from the volume's root: the volume is unmounted first, for
    // good. -1 for a path ntfsinfo does not find.
    std::map<std::string, long> words_by_ntfsinfo(const std::vector<std::string>& paths);

private:
    std::string image;
};

}  // namespace q7test
