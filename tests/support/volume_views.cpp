/*
 * Reads and sets DOS attribute bits through channels independent of one another, so a test can
 * compare what different tools report for the same file. The ioctl and xattr functions work on a
 * path in a mounted volume, the mtools and ntfsinfo ones parse text printed from an unmounted
 * image, and the Samba ones go through a client of the server. The functions that take a
 * KernelVolume unmount it before reading, so mounted-path calls must come first. The numeric
 * readers keep -1 apart from 0, which means no bits set.
 */
#include "support/volume_views.hpp"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <utility>

#include "support/kernel_volume.hpp"
#include "support/run_program.hpp"
#include "support/samba_client.hpp"
#include "support/samba_server.hpp"

namespace q7test {

namespace {

constexpr const char* ntfs3_word = "system.ntfs_attrib";

// DOS's letters for the four bits, as mtools and smbclient write them.
constexpr std::pair<char, int> dos_letters[] = {{'R', 0x01}, {'H', 0x02}, {'S', 0x04}, {'A', 0x20}};

bool fat_ioctl(const std::string& path, unsigned long request, uint32_t& byte) {
    // Read-only opening is enough even for the set request, and also lets a directory be opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The request decides the direction: the driver fills `byte` on a get and reads it on a set.
    const bool done = ioctl(fd, request, &byte) == 0;
    close(fd);
    return done;
}

}  // namespace

long fat_byte_by_ioctl(const std::string& path) {
    uint32_t byte = 0;
    return fat_ioctl(path, FAT_IOCTL_GET_ATTRIBUTES, byte) ? long(byte) : -1;
}

bool set_fat_byte_by_ioctl(const std::string& path, uint32_t byte) {
    return fat_ioctl(path, FAT_IOCTL_SET_ATTRIBUTES, byte);
}

long byte_by_mattrib(const std::string& image, const std::string& path) {
    // "  A  S       ::/NAME": the letters of the bits that are set come
    // before the path.
    const ProgramRun run = run_shell("MTOOLS_SKIP_CHECK=1 mattrib -i " + shell_quoted(image) + " " +
                                     shell_quoted(path) + " 2>/dev/null");
    const size_t letters_end = run.output.find("::");
    // Without "::" there is no boundary between letters and path, and letters in the name itself,
    // such as the A in "::/NAME", would count as bits.
    if (run.exit_code != 0 || letters_end == std::string::npos) return -1;
    const std::string letters = run.output.substr(0, letters_end);
    long byte = 0;
    // "  A  S       " gives 0x20 | 0x04 = 0x24.
    for (const auto& [letter, bit] : dos_letters)
        if (letters.find(letter) != std::string::npos) byte |= bit;
    return byte;
}

std::optional<bool> read_only_by_mattrib(const std::string& image, const std::string& path) {
    const long byte = byte_by_mattrib(image, path);
    // Tested before the mask, since -1 has bit 0 set and would pass for read-only.
    if (byte < 0) return std::nullopt;
    return (byte & 0x01) != 0;
}

std::map<std::string, long> bytes_by_mattrib(KernelVolume& fat, const std::vector<std::string>& names) {
    fat.unmount();
    std::map<std::string, long> bytes;
    for (const std::string& name : names) bytes[name] = byte_by_mattrib(fat.image_path(), "::" + name);
    return bytes;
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
        // Drops headings, totals and blank lines: an entry starts in column 0 and has a blank at
        // column 8, between name and extension.
        if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') continue;
        std::string name = line.substr(0, 8), extension = line.substr(9, 3);
        name.erase(name.find_last_not_of(' ') + 1);
        // For an all-blank extension the search gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased.
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (name == "." || name == "..") continue;
        FatEntryOnDisk entry;
        std::istringstream(line.substr(12)) >> entry.size;
        const std::string short_name = extension.empty() ? name : name + "." + extension;
        const size_t time = line.find(':', 13);
        // Skips the colon and two minute digits, then the blanks; nothing after them means there
        // is no long name.
        const size_t start = time == std::string::npos ? std::string::npos : line.find_first_not_of(' ', time + 3);
        entry.long_name = start == std::string::npos ? short_name : line.substr(start);
        entries[short_name] = entry;
    }
    return entries;
}

long ntfs3_word_by_xattr(const std::string& path) {
    uint32_t word = 0;
    // A failed call's -1 converts to a huge unsigned value, so it never equals the size 4.
    return getxattr(path.c_str(), ntfs3_word, &word, sizeof word) == sizeof word ? long(word) : -1;
}

bool set_ntfs3_word_by_xattr(const std::string& path, uint32_t word) {
    return setxattr(path.c_str(), ntfs3_word, &word, sizeof word, 0) == 0;
}

std::map<std::string, long> words_by_ntfsinfo(KernelVolume& ntfs, const std::vector<std::string>& paths) {
    ntfs.unmount();
    // The first "File attributes:" is $STANDARD_INFORMATION's, the word Windows reads.
    static const std::regex word(R"(File attributes:[^\n]*\(0x([0-9a-fA-F]+)\))");
    std::map<std::string, long> words;
    for (const std::string& path : paths) {
        const ProgramRun run =
            run_shell("ntfsinfo -F " + shell_quoted("/" + path) + " " + shell_quoted(ntfs.image_path()) + " 2>&1");
        std::smatch found;
        // The captured digits are hexadecimal: "(0x00000021)" yields 33.
        words[path] = run.exit_code == 0 && std::regex_search(run.output, found, word)
                          ? std::stol(found[1].str(), nullptr, 16)
                          : -1;
    }
    return words;
}

int word_by_allinfo(const SambaServer& server, const std::string& name) {
    const std::vector<int> words = allinfo_attributes(server.client("allinfo \"" + name + "\"").output);
    return words.empty() ? -1 : words.front();
}

bool set_bits_by_setmode(const SambaServer& server, const std::string& name, int bits) {
    server.client("setmode \"" + name + "\" " + setmode_word(bits));
    const int word = word_by_allinfo(server, name);
    // 0x27 is R, H, S and A together; other bits in the word are ignored, so 0x80 satisfies a
    // request for 0.
    return word >= 0 && (word & 0x27) == bits;
}

}  // namespace q7test
