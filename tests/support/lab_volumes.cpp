/*
 * Builds a file system by running a lab helper script, mounts it in a temporary directory, and
 * reads DOS attributes back from it by a second route. Each derived constructor calls start(),
 * which leaves either a mounted volume with its stop command or a reason in why_not, so a test
 * looks at failure() before it uses root(). The FAT and NTFS volumes are read through the mounted
 * driver by ioctl or xattr, or from the image by mtools or ntfsinfo. The image readers unmount for
 * good, so they come after the work on mounted files. The SMB volume is asked through smbclient
 * while it stays mounted.
 */
#include "support/lab_volumes.hpp"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "support/run_program.hpp"
#include "support/samba_server.hpp"

namespace q7test {

namespace {

std::string helper(const std::string& script) { return std::string(Q7_SOURCE_DIR) + "/tests/lab/" + script; }

// Every word is quoted, so paths and mount options reach the program unsplit. Standard error joins
// the output, which is where start() finds the text for why_not.
std::string command_line(const std::string& program, const std::vector<std::string>& words) {
    std::string line = shell_quoted(program);
    for (const std::string& word : words) line += " " + shell_quoted(word);
    return line + " 2>&1";
}

}  // namespace

bool inside_lab() {
    // The lab's guest is named so, and its first process leaves its tools here.
    char name[64] = {};
    // One byte less than the buffer is offered, so a name cut short still ends in a zero byte for
    // strcmp.
    return gethostname(name, sizeof name - 1) == 0 && std::strcmp(name, "lab") == 0 &&
           access("/run/lab/busybox", X_OK) == 0;
}

LabVolume::LabVolume(const std::string& point) : directory(make_temp_directory()), mount_point(directory + "/" + point) {
    // Other users' programs reach the volume too.
    chmod(directory.c_str(), 0755);
}

void LabVolume::start(const std::string& script, const std::vector<std::string>& words, const std::string& stop_command) {
    if (!inside_lab()) {
        why_not = "not inside the lab (tests/lab/run_in_lab.sh runs this test there)";
        return;
    }
    const ProgramRun made = run_shell(command_line(helper(script), words));
    if (made.exit_code != 0) {
        why_not = script + " failed: " + made.output;
        return;
    }
    // Set only after the helper succeeded: a volume that was never mounted has nothing for
    // unmount() to run.
    stop = stop_command;
    mounted = true;
}

// The derived members are already destroyed here; unmount() needs only `stop`, a complete command
// held in this class.
LabVolume::~LabVolume() { unmount(); }

void LabVolume::unmount() {
    if (!mounted) return;
    // Cleared before the command runs, so the stop command is run at most once, whatever its
    // result.
    mounted = false;
    run_shell(stop);
}

FatVolume::FatVolume(const std::string& options) : LabVolume("fat"), image(directory + "/fat.img") {
    std::vector<std::string> words{image, mount_point};
    // Without options the helper gets two arguments, not an empty third one.
    if (!options.empty()) words.push_back(options);
    start("mount_vfat.sh", words, "umount " + shell_quoted(mount_point));
}

int FatVolume::byte_by_ioctl(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    uint32_t byte = 0;
    const bool read = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &byte) == 0;
    close(fd);
    return read ? int(byte) : -1;
}

bool FatVolume::set_byte_by_ioctl(const std::string& path, int byte) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    uint32_t value = uint32_t(byte);
    const bool done = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &value) == 0;
    close(fd);
    return done;
}

std::map<std::string, int> FatVolume::bytes_by_mattrib(const std::vector<std::string>& names) {
    // Unmounting writes out what the kernel still holds, so mattrib sees the finished image.
    unmount();
    std::map<std::string, int> bytes;
    for (const std::string& name : names) {
        // "  A  S       ::/NAME": the letters of the bits that are set.
        const ProgramRun run = run_shell("MTOOLS_SKIP_CHECK=1 mattrib -i " + shell_quoted(image) + " " +
                                         shell_quoted("::" + name) + " 2>&1");
        const size_t letters_end = run.output.find("::");
        if (run.exit_code != 0 || letters_end == std::string::npos) {
            bytes[name] = -1;
            continue;
        }
        // Only the part before "::" is searched, since the name after it may hold the same
        // letters. With A and S there, the byte is 0x20 | 0x04 = 0x24.
        const std::string letters = run.output.substr(0, letters_end);
        int byte = 0;
        for (const auto& [letter, bit] : {std::pair{'R', 0x01}, {'H', 0x02}, {'S', 0x04}, {'A', 0x20}})
            if (letters.find(letter) != std::string::npos) byte |= bit;
        bytes[name] = byte;
    }
    return bytes;
}

SmbVolume::SmbVolume(const std::string& guest_account) : LabVolume("smb") {
    const std::string server = directory + "/server";
    start("mount_cifs.sh", {server, mount_point, guest_account},
          command_line(helper("mount_cifs.sh"), {"--stop", server, mount_point}));
}

std::string SmbVolume::on_server(const std::string& name) const { return directory + "/server/disk/share/" + name; }

std::string SmbVolume::smbclient(const std::string& commands) const {
    return run_shell("smbclient -s " + shell_quoted(directory + "/server/smb.conf") +
                     " -N -m SMB3 //127.0.0.1/share -c " + shell_quoted(commands) + " 2>&1")
        .output;
}

std::map<std::string, int> SmbVolume::words_by_smbclient(const std::vector<std::string>& names) const {
    std::map<std::string, int> words;
    for (const std::string& name : names) {
        // The inner quotes are for smbclient's own parser and keep a name with spaces whole.
        // Anything but exactly one attribute word counts as not found.
        const std::vector<int> seen = allinfo_attributes(smbclient("allinfo \"" + name + "\""));
        words[name] = seen.size() == 1 ? seen[0] : -1;
    }
    return words;
}

bool SmbVolume::set_bits_by_smbclient(const std::string& name, int bits) const {
    std::string on, off;
    for (const auto& [letter, bit] : {std::pair{'r', 0x01}, {'h', 0x02}, {'s', 0x04}, {'a', 0x20}})
        ((bits & bit) ? on : off) += letter;
    // Each of the four bits is named on one side, so old ones are cleared too: bits 0x21 give
    // "+ra-hs".
    const std::string mode = (on.empty() ? "" : "+" + on) + (off.empty() ? "" : "-" + off);
    smbclient("setmode \"" + name + "\" " + mode);
    const auto words = words_by_smbclient({name});
    // The word read back decides, not smbclient's exit status. The mask 0x27 leaves out other
    // bits, such as the directory bit 0x10.
    return words.at(name) >= 0 && (words.at(name) & 0x27) == bits;
}

Ntfs3Volume::Ntfs3Volume() : LabVolume("ntfs"), image(directory + "/ntfs.img") {
    start("mount_ntfs3.sh", {image, mount_point}, "umount " + shell_quoted(mount_point));
}

long Ntfs3Volume::word_by_xattr(const std::string& path) {
    uint32_t word = 0;
    // A value of any other size than four bytes is refused, as is a failed read.
    if (getxattr(path.c_str(), "system.ntfs_attrib", &word, sizeof word) != sizeof word) return -1;
    return long(word);
}

bool Ntfs3Volume::set_word_by_xattr(const std::string& path, uint32_t word) {
    return setxattr(path.c_str(), "system.ntfs_attrib", &word, sizeof word, 0) == 0;
}

std::map<std::string, long> Ntfs3Volume::words_by_ntfsinfo(const std::vector<std::string>& paths) {
    unmount();
    // The first "File attributes:" is $STANDARD_INFORMATION's, the word Windows reads.
    static const std::regex word(R"(File attributes:[^\n]*\(0x([0-9a-fA-F]+)\))");
    std::map<std::string, long> words;
    for (const std::string& path : paths) {
        const ProgramRun run = run_shell("ntfsinfo -F " + shell_quoted("/" + path) + " " + shell_quoted(image) + " 2>&1");
        // regex_search stops at the first match, and the pattern cannot run past its line. A line
        // ending in "(0x00000020)" gives 32.
        std::smatch found;
        words[path] = run.exit_code == 0 && std::regex_search(run.output, found, word)
                          ? std::stol(found[1].str(), nullptr, 16)
                          : -1;
    }
    return words;
}

}  // namespace q7test
