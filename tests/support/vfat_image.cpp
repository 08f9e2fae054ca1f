#include "support/vfat_image.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "support/run_program.hpp"

namespace q7test {

namespace {

// Room for a few dozen small files; FAT16, as on a small card.
constexpr const char* image_size = "16M";

bool kernel_has_vfat() {
    // The module loads on first use; asked for here so that the answer is
    // in the list of the kernel's file systems.
    run_shell("modprobe -q vfat 2>&1");
    return run_shell("grep -qw vfat /proc/filesystems").exit_code == 0;
}

}  // namespace

VfatImage::VfatImage() {
    if (geteuid() != 0) {
        why_not = "mounting a FAT image needs the superuser";
        return;
    }
    if (!kernel_has_vfat()) {
        why_not = "this kernel has no vfat (the lab, tests/lab, boots Debian's, which has)";
        without_vfat = true;
        return;
    }
    if (run_shell("command -v mkfs.vfat && command -v mdir").exit_code != 0) {
        why_not = "mkfs.vfat or mdir is missing (setup.sh --tests installs dosfstools and mtools)";
        return;
    }
    const std::string directory = make_temp_directory();
    image = directory + "/volume.img";
    mount_point = directory + "/mounted";
    mkdir(mount_point.c_str(), 0755);
    const ProgramRun made = run_shell("truncate -s " + std::string(image_size) + " " + shell_quoted(image) +
                                      " && mkfs.vfat -F 16 " + shell_quoted(image) + " 2>&1");
    if (made.exit_code != 0) {
        why_not = "mkfs.vfat failed: " + made.output;
        return;
    }
    mount();
}

VfatImage::~VfatImage() { unmount(); }

bool VfatImage::mount() {
    if (mounted) return true;
    const ProgramRun run =
        run_shell("mount -t vfat -o loop " + shell_quoted(image) + " " + shell_quoted(mount_point) + " 2>&1");
    if (run.exit_code != 0) {
        why_not = "mount -t vfat failed: " + run.output;
        return false;
    }
    mounted = true;
    return true;
}

bool VfatImage::unmount() {
    if (!mounted) return true;
    const ProgramRun run = run_shell("umount " + shell_quoted(mount_point) + " 2>&1");
    if (run.exit_code != 0) {
        why_not = "umount failed: " + run.output;
        return false;
    }
    mounted = false;
    return true;
}

std::map<std::string, FatEntryOnDisk> entries_by_mdir(const std::string& image, const std::string& directory) {
    // One line per entry: the name and extension blank-padded to 8 and 3,
    // the size or <DIR>, the date, the time, and the long name where there
    // is one ("LONGNA~1 TXT         2 2027-01-03  19:33  longname2.txt").
    const ProgramRun run = run_shell("MTOOLS_SKIP_CHECK=1 mdir -a -i " + shell_quoted(image) + " " +
                                     shell_quoted(directory) + " 2>/dev/null");
    std::map<std::string, FatEntryOnDisk> entries;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
        std::string name = line.substr(0, 8), extension = line.substr(9, 3);
        name.erase(name.find_last_not_of(' ') + 1);
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (name == "." || name == "..") continue;
        FatEntryOnDisk entry;
        std::istringstream(line.substr(12)) >> entry.size;
        const std::string short_name = extension.empty() ? name : name + "." + extension;
        const size_t time = line.find(':', 13);
        const size_t start = time == std::string::npos ? std::string::npos : line.find_first_not_of(' ', time + 3);
        entry.long_name = start == std::string::npos ? short_name : line.substr(start);
        entries[short_name] = entry;
    }
    return entries;
}

std::optional<bool> read_only_by_mattrib(const std::string& image, const std::string& path) {
    // "  A R      ::/longname1.txt": the letters come before the path.
    const ProgramRun run = run_shell("MTOOLS_SKIP_CHECK=1 mattrib -i " + shell_quoted(image) + " " +
                                     shell_quoted(path) + " 2>/dev/null");
    const size_t at = run.output.find("::");
    if (run.exit_code != 0 || at == std::string::npos) return std::nullopt;
    return run.output.substr(0, at).find('R') != std::string::npos;
}

}  // namespace q7test
