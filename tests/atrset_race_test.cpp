// ATRSET against what happens around it: a racer swapping names inside a
// mapped drive with links to outside it, two runs at once over the same
// files, runs killed at random moments, a file another program keeps
// locked. Sizes here run in seconds;
// Q7_SOAK=N multiplies the rounds (bench/atrset_soak.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

int soak_factor() {
    const char* text = std::getenv("Q7_SOAK");
    const int factor = text ? std::atoi(text) : 1;
    return factor > 0 ? factor : 1;
}

std::string numbered(const char* stem, int i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.txt", stem, i);
    return name;
}

void make_files(const std::string& root, int count, mode_t mode = 0644) {
    for (int i = 0; i < count; ++i) make_file(root + "/" + numbered("f", i), 1, mode);
}

// The attribute word that user.DOSATTRIB's text holds; -1 without one.
long stored_word(const std::string& path) {
    const std::optional<std::string> value = dosattrib_of(path);
    if (!value) return -1;
    return std::strtol(value->c_str(), nullptr, 16);
}

// Swaps two names inside a directory, over and over, until stopped.
class Racer {
public:
    Racer(const std::string& directory, std::vector<std::pair<std::string, std::string>> pairs) {
        child_ = fork();
        if (child_ != 0) return;
        const int dir = open(directory.c_str(), O_PATH | O_DIRECTORY);
        for (;;)
            for (const auto& [a, b] : pairs) renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_EXCHANGE);
    }
    ~Racer() {
        kill(child_, SIGKILL);
        wait_for(child_);
    }
    Racer(const Racer&) = delete;
    Racer& operator=(const Racer&) = delete;

private:
    pid_t child_ = -1;
};

}  // namespace

TEST(AtrsetRace, SwapsWithLinksToOutsideNeverReachOutside) {
    const std::string root = make_temp_directory(), outside = make_temp_directory();
    // Outside: the targets of the links, with their own names.
    make_file(outside + "/t.txt", 3);
    make_directory(outside + "/sub");
    make_file(outside + "/sub/in.txt", 3);
    // Inside: a file and a directory, each beside a link to its outside
    // twin that the racer swaps with it.
    make_file(root + "/t.txt", 3);
    make_directory(root + "/sub");
    make_file(root + "/sub/in.txt", 3);
    ASSERT_EQ(symlink((outside + "/t.txt").c_str(), (root + "/t.lnk").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/sub").c_str(), (root + "/sub.lnk").c_str()), 0);
    const std::map<std::string, FileState> outside_before = {
        {"t.txt", state_of(outside + "/t.txt")},
        {"sub/in.txt", state_of(outside + "/sub/in.txt")},
        {"sub", state_of(outside + "/sub")},
    };
    const std::string description = drive_description(root);

    const std::vector<std::vector<std::string>> commands = {
        {"T.TXT", "/R+", "/H+"}, {"T.TXT", "/R-", "/H-"}, {"SUB\\*.*", "/R+", "/S+"},
        {"SUB\\IN.TXT", "/R-", "/S-"}, {"*.*", "/A-"}, {"*.*", "/A+"},
    };
    const int rounds = 20 * soak_factor();
    int runs = 0;
    {
        const Racer racer(root, {{"t.txt", "t.lnk"}, {"sub", "sub.lnk"}});
        for (int round = 0; round < rounds; ++round)
            for (const auto& command : commands) {
                EXPECT_EQ(wait_for(start_atrset(command, description)), 0);
                ++runs;
            }
    }
    std::map<std::string, FileState> outside_after;
    for (const auto& [name, state] : outside_before) outside_after[name] = state_of(outside + "/" + name);
    int outside_changes = 0;
    for (const auto& [name, state] : outside_before) outside_changes += outside_after[name] == state ? 0 : 1;
    EXPECT_EQ(outside_after, outside_before) << "after " << runs << " runs against the racer";
    RecordProperty("races_run", runs);
    RecordProperty("outside_changes", outside_changes);
}

TEST(AtrsetRace, TwoRunsAtOnceLoseNoBit) {
    const struct {
        const char* name;
        std::vector<std::string> first, second;
        long word;
        mode_t mode;
    } cases[] = {
        {"hidden_and_system", {"*.*", "/H+"}, {"*.*", "/S+"}, 0x26, 0644},
        {"read_only_and_hidden", {"*.*", "/R+"}, {"*.*", "/H+"}, 0x23, 0444},
    };
    const int files = 3000, rounds = 3 * soak_factor();
    for (const auto& c : cases) {
        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::string root = make_temp_directory();
            make_files(root, files);
            const std::string description = drive_description(root);
            const pid_t a = start_atrset(c.first, description), b = start_atrset(c.second, description);
            EXPECT_EQ(wait_for(a), 0) << c.name;
            EXPECT_EQ(wait_for(b), 0) << c.name;
            for (int i = 0; i < files; ++i) {
                const std::string path = root + "/" + numbered("f", i);
                if (stored_word(path) != c.word || file_mode(path) != c.mode) ++lost;
            }
        }
        EXPECT_EQ(lost, 0) << c.name << ": files that lost a change, of " << files * rounds;
        RecordProperty(std::string(c.name) + "_files", files * rounds);
        RecordProperty(std::string(c.name) + "_lost_bits", lost);
    }
}

// The mode of every file toggled between 0644 and 0244 (owner read and
// not) the whole time: the two runs still take the one lock each file
// has. Only the superuser can open a file its owner may not read.
TEST(AtrsetRace, TwoRunsAtOnceLoseNoBitWithTheModeChangingUnderThem) {
    if (geteuid() != 0) GTEST_SKIP() << "a file without its owner's read bit can be changed by the superuser only";
    const int files = 3000, rounds = 3 * soak_factor();
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string root = make_temp_directory();
        make_files(root, files);
        const std::string description = drive_description(root);
        const pid_t toggler = fork();
        if (toggler == 0) {
            for (mode_t mode = 0244;; mode ^= 0400)
                for (int i = 0; i < files; ++i) chmod((root + "/" + numbered("f", i)).c_str(), mode);
        }
        const pid_t a = start_atrset({"*.*", "/H+"}, description), b = start_atrset({"*.*", "/S+"}, description);
        EXPECT_EQ(wait_for(a), 0);
        EXPECT_EQ(wait_for(b), 0);
        kill(toggler, SIGKILL);
        wait_for(toggler);
        for (int i = 0; i < files; ++i) lost += stored_word(root + "/" + numbered("f", i)) == 0x26 ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "files that lost a change, of " << files * rounds;
    RecordProperty("toggled_mode_files", files * rounds);
    RecordProperty("toggled_mode_lost_bits", lost);
}

// A run killed anywhere, then the same command: every file ends as asked.
// A kill can leave read-only in a file's record alone (between the record
// and the mode of /R+, or inside the owner write a normal user's /H+
// lends): the test counts those files (one per kill at most), and the
// same command, which holds read-only, takes the write bits away.
TEST(AtrsetRace, RunsKilledAnywhereAreCompletedByTheSameCommand) {
    const struct {
        const char* name;
        const char* change;
        mode_t start_mode;
        const char* start_value;  // empty: none
        long word;
        mode_t mode;
    } cases[] = {
        {"read_only_set", "/R+", 0644, "", 0x21, 0444},
        {"read_only_cleared", "/R-", 0444, "0x21", 0x20, 0644},
        {"hidden_set_on_read_only", "/H+", 0444, "0x21", 0x23, 0444},
        // Without a record, a kill in the gap leaves nothing that still
        // says read-only: a normal user's run is not tried.
        {"hidden_set_on_read_only_mode_alone", "/H+", 0444, "", 0x23, 0444},
    };
    const int files = 1000, kills = 12 * soak_factor();
    std::mt19937 random(12345);
    for (const auto& c : cases) {
        if (geteuid() != 0 && std::string(c.name) == "hidden_set_on_read_only_mode_alone") continue;
        // Each kill over a fresh directory, at a moment within the time a
        // whole run takes there.
        const auto fresh_directory = [&] {
            const std::string root = make_temp_directory();
            make_files(root, files, c.start_mode);
            if (*c.start_value)
                for (int i = 0; i < files; ++i) set_dosattrib(root + "/" + numbered("f", i), c.start_value);
            return root;
        };
        const std::string timed = fresh_directory();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(wait_for(start_atrset({"*.*", c.change}, drive_description(timed))), 0);
        const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start).count();
        int cut_short = 0, half = 0, left_writable = 0;
        for (int k = 0; k < kills; ++k) {
            const std::string root = fresh_directory();
            const std::string description = drive_description(root);
            const pid_t run = start_atrset({"*.*", c.change}, description);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<long>(0, long(whole_run))(random)));
            kill(run, SIGKILL);
            if (wait_for(run) == 128 + SIGKILL) ++cut_short;
            for (int i = 0; i < files; ++i) {
                const std::string path = root + "/" + numbered("f", i);
                const long word = stored_word(path);
                left_writable += word >= 0 && (word & 0x01) && (file_mode(path) & 0222);
            }
            EXPECT_EQ(wait_for(start_atrset({"*.*", c.change}, description)), 0) << c.name;
            for (int i = 0; i < files; ++i) {
                const std::string path = root + "/" + numbered("f", i);
                if (stored_word(path) != c.word || file_mode(path) != c.mode) ++half;
            }
        }
        EXPECT_EQ(half, 0) << c.name << ": half-done files after the rerun, " << cut_short << " of " << kills << " runs killed before their end";
        // Only the one file a kill can catch between its writes, per kill.
        EXPECT_LE(left_writable, cut_short) << c.name << ": files left writable with read-only in the record";
        RecordProperty(std::string(c.name) + "_killed", cut_short);
        RecordProperty(std::string(c.name) + "_half_after_rerun", half);
        RecordProperty(std::string(c.name) + "_left_writable", left_writable);
    }
}

TEST(AtrsetRace, AFileLockedByAnotherProgramIsRefusedAfterAMoment) {
    const std::string root = make_temp_directory();
    make_file(root + "/held.txt", 1);
    make_file(root + "/next.txt", 1);
    const int held = open((root + "/held.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const FileState before = state_of(root + "/held.txt");
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();

    const auto start = std::chrono::steady_clock::now();
    const ProgramRun refused = run_program("atrset", {"*.TXT", "/H+"}, {description});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(refused.output.find("HELD.TXT       1            A\r\nAttribute can not be changed\r\n"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(state_of(root + "/held.txt"), before);
    EXPECT_LT(waited, std::chrono::seconds(20)) << "the run waited on the lock for good";

    close(held);
    const ProgramRun done = run_program("atrset", {"*.TXT", "/H+"}, {description});
    EXPECT_EQ(dosattrib_of(root + "/held.txt"), "0x22") << done.output;
    EXPECT_EQ(dosattrib_of(root + "/next.txt"), "0x22") << done.output;
}
