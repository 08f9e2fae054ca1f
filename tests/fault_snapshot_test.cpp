// The screen snapshot a description asks for, where its name is a trap
// or its file cannot be written: a symbolic link, a FIFO, a device or a
// directory at the name, a missing or closed directory, a full disk. The
// run's own output and exit status stay its own; standard error has one
// line; nothing is followed, opened or left half written.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/device_node.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using namespace q7test;

namespace {

const std::string old_snapshot = "{\"an\": \"old snapshot\"}\n";

struct Trap {
    const char* name;
    // Makes what stands at `path` (in the test's own directory `directory`)
    // and returns the reason the run must give; empty to skip, the reason
    // in `skip`.
    std::function<std::string(const std::string& directory, std::string& path, std::string& skip)> lay;
    // Its skip is for want of what the superuser sets up (a mount), not
    // by design.
    bool set_up_by_root = false;
};

void PrintTo(const Trap& trap, std::ostream* out) { *out << trap.name; }

class SnapshotTraps : public ::testing::TestWithParam<Trap> {};

// Names in `directory` other than those given.
std::vector<std::string> others_in(const std::string& directory, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    DIR* listing = opendir(directory.c_str());
    if (!listing) return others;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool is_known = false;
        for (const auto& k : known) is_known |= k == name;
        if (!is_known) others.push_back(name);
    }
    closedir(listing);
    return others;
}

const Trap traps[] = {
    {"symbolic_link_to_another_file",
     [](const std::string& directory, std::string& path, std::string&) {
         write_file(directory + "/victim", old_snapshot);
         path = directory + "/screen.json";
         EXPECT_EQ(symlink("victim", path.c_str()), 0);
         return std::string("cannot be written: a symbolic link stands there");
     }},
    {"dangling_symbolic_link",
     [](const std::string& directory, std::string& path, std::string&) {
         path = directory + "/screen.json";
         EXPECT_EQ(symlink("made-through-the-link", path.c_str()), 0);
         return std::string("cannot be written: a symbolic link stands there");
     }},
    {"fifo",
     [](const std::string& directory, std::string& path, std::string&) {
         path = directory + "/screen.json";
         mkfifo(path.c_str(), 0600);
         return std::string("cannot be written: a FIFO stands there");
     }},
    // The test's own node, with the null device's numbers.
    {"device",
     [](const std::string& directory, std::string& path, std::string& skip) {
         // A null device of the test's own: a run that broke this rule
         // replaces nothing outside the test's directory.
         path = directory + "/screen.json";
         if (!make_null_device(path)) {
             skip = std::string("cannot make a device node here (") + std::strerror(errno) + "): needs root";
             return std::string();
         }
         return std::string("cannot be written: a character device stands there");
     },
     true},
    {"directory",
     [](const std::string& directory, std::string& path, std::string&) {
         path = directory + "/screen.json";
         mkdir(path.c_str(), 0700);
         return std::string("cannot be written: a directory stands there");
     }},
    {"missing_directory",
     [](const std::string& directory, std::string& path, std::string&) {
         path = directory + "/gone/screen.json";
         return std::string("cannot be written: No such file or directory");
     }},
    {"directory_not_writable",
     [](const std::string& directory, std::string& path, std::string& skip) {
         if (geteuid() == 0) {
             skip = "the superuser writes any directory";
             return std::string();
         }
         mkdir((directory + "/closed").c_str(), 0500);
         path = directory + "/closed/screen.json";
         return std::string("cannot be written: Permission denied");
     }},
    {"full_disk",
     [](const std::string& directory, std::string& path, std::string& skip) {
         const std::string disk = directory + "/disk";
         mkdir(disk.c_str(), 0700);
         if (mount("q7full", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0700") != 0) {
             skip = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + "): needs root";
             return std::string();
         }
         path = disk + "/screen.json";
         write_file(path, old_snapshot);
         // Fill what is left, so that not even the first block of a new file fits.
         const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
         const std::string block(4096, 'x');
         while (write(filler, block.data(), block.size()) > 0) {
         }
         close(filler);
         return std::string("cannot be written: No space left on device");
     },
     true},
};

}  // namespace

TEST_P(SnapshotTraps, RefusedWithOneLineAndNothingTouched) {
    const Trap& trap = GetParam();
    const std::string directory = make_temp_directory();
    std::string path, skip;
    const std::string reason = trap.lay(directory, path, skip);
    if (reason.empty() && trap.set_up_by_root) Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << skip;
    if (reason.empty()) GTEST_SKIP() << skip;
    struct stat before{};
    lstat(path.c_str(), &before);

    // A run that opened a FIFO would wait there for a reader for ever:
    // one comes after five seconds, and the test fails.
    std::atomic<bool> done = false, had_to_read = false;
    std::thread reader([&] {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        had_to_read = true;
        const int fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fifo >= 0) close(fifo);
    });
    const ProgramRun plain = run_program("rtcday", {}, {.description_json = "{}"});
    const nlohmann::json description = {{"screen", {{"snapshot", path}}}};
    const ProgramRun run = run_program("rtcday", {}, {.description_json = description.dump()});
    done = true;
    reader.join();

    EXPECT_FALSE(had_to_read) << "the run waited at the FIFO";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, plain.output);
    EXPECT_EQ(run.errors, "rtcday: " + path + ": the screen snapshot " + reason + "\n");
    // What stood at the name stands there as it was, and what a link
    // named is untouched; nothing else was made.
    struct stat after{};
    lstat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(read_file(path), old_snapshot);
    }
    if (access((directory + "/victim").c_str(), F_OK) == 0) {
        EXPECT_EQ(read_file(directory + "/victim"), old_snapshot);
    }
    EXPECT_NE(access((directory + "/made-through-the-link").c_str(), F_OK), 0);
    const std::string snapshot_directory = path.substr(0, path.rfind('/'));
    EXPECT_EQ(others_in(snapshot_directory, {"screen.json", "victim", "disk", "closed", "filler", "gone"}),
              std::vector<std::string>{});
    if (std::string(trap.name) == "full_disk") umount2((directory + "/disk").c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Traps, SnapshotTraps, ::testing::ValuesIn(traps),
                         [](const auto& info) { return std::string(info.param.name); });

// A snapshot written over an older one replaces it whole: a reader that
// had the old file open goes on reading the old one, the new one is
// another file, and nothing is left beside it.
TEST(ScreenSnapshot, ReplacesAnOlderOneWhole) {
    const std::string directory = make_temp_directory();
    const std::string path = directory + "/screen.json";
    write_file(path, old_snapshot);
    const int reader = open(path.c_str(), O_RDONLY);
    struct stat before{};
    fstat(reader, &before);
    const nlohmann::json description = {{"console", {{"output", "console"}}},
                                         {"screen", {{"snapshot", path}}},
                                         {"clock", {{"date", "2024-12-31"}}}};
    const ProgramRun run = run_program("rtcday", {}, {.description_json = description.dump()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    std::string old_text(old_snapshot.size(), '\0');
    EXPECT_EQ(pread(reader, old_text.data(), old_text.size(), 0), ssize_t(old_text.size()));
    EXPECT_EQ(old_text, old_snapshot);
    close(reader);
    struct stat after{};
    stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);
    const auto snapshot = nlohmann::json::parse(read_file(path));
    EXPECT_EQ(snapshot["lines"][3].get<std::string>().substr(0, 17), "Century.....:  20");
    EXPECT_EQ(others_in(directory, {"screen.json"}), std::vector<std::string>{});
}

// The permissions a snapshot comes out with: those of the file it
// replaces (its permission bits alone, never a set-user-ID), else what the
// creation mask leaves of 0666.
struct ModeCase {
    const char* name;
    int replaced_mode;  // -1: no file stands there
    mode_t creation_mask;
    mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

const ModeCase mode_cases[] = {
    {"ReplacesAPrivateOne", 0600, 022, 0600},
    {"ReplacesAGroupReadableOneUnderAStrictMask", 0640, 077, 0640},
    {"ReplacesAnExecutableOneWithoutItsSetUserId", 04755, 022, 0755},
    {"NewUnderTheUsualMask", -1, 022, 0644},
    {"NewUnderAStrictMask", -1, 077, 0600},
};

class SnapshotModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SnapshotModes, KeepTheReplacedFilesOrFollowTheMask) {
    const ModeCase& c = GetParam();
    const std::string path = make_temp_directory() + "/screen.json";
    if (c.replaced_mode >= 0) {
        write_file(path, old_snapshot);
        ASSERT_EQ(chmod(path.c_str(), mode_t(c.replaced_mode)), 0);
    }
    const nlohmann::json description = {{"screen", {{"snapshot", path}}}};
    const mode_t mask_before = umask(c.creation_mask);
    const ProgramRun run = run_program("rtcday", {}, {.description_json = description.dump()});
    umask(mask_before);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    struct stat after{};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(read_file(path), old_snapshot);
    EXPECT_EQ(after.st_mode & 07777, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotModes, ::testing::ValuesIn(mode_cases),
                         [](const auto& info) { return std::string(info.param.name); });
