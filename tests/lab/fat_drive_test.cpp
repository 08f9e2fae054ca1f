// ATRSET on a FAT volume of the kernel's vfat (in the lab): R, H, S and A
// are the FAT attribute byte itself, read and changed as the driver's
// ioctl and mtools on the unmounted image see it, the other bits of the
// byte kept; a change the driver refuses is reported so and leaves the
// byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/kernel_volume.hpp"
#include "support/lab_guest.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

// One run on a file whose byte is known beforehand. In "read_only_and_hidden_set" the byte 0x20
// gains R (0x01) and H (0x02) and becomes 0x23, which ATRSET must list as "A" before and "RHA"
// after.
struct ByteChange {
    const char* name;
    std::vector<std::string> switches;
    // Whole attribute bytes, compared for equality, so a stray bit fails the case as surely as a
    // missing one.
    int before, after;
    const char* previous;  // ATRSET's letters before and after
    const char* next;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; a failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const ByteChange& c, std::ostream* out) { *out << c.name; }

struct ByteListing {
    const char* name;
    int byte;
    const char* letters;
};

void PrintTo(const ByteListing& c, std::ostream* out) { *out << c.name; }

// A user no account on a test machine is expected to be.
constexpr AsUser test_user{54321, 54321};

// A change tried by an ordinary user. Whether it succeeds depends on the mount options and the
// switch together: the same /H+ passes when uid=54321 makes the files the user's own.
struct UserCase {
    const char* name;
    const char* mount_options;  // the volume's owner and rules
    std::vector<std::string> switches;
    int before, after;
    const char* previous;
    // When true, the message must follow the file's line, and `after` has to equal `before`.
    bool refused;
};

void PrintTo(const UserCase& c, std::ostream* out) { *out << c.name; }

// Not derived from a GoogleTest class, so that each fixture below can add these helpers to its own
// base, with or without a parameter, and still hold a single Test.
class FatDrive {
protected:
    // The skip macros return from this function only, so SetUp calls it last; GoogleTest then
    // leaves out the test body. Outside the lab it is a plain skip; inside, a volume that failed
    // counts as something that should have been installed.
    void skip_without_volume(const KernelVolume& volume) {
        if (!inside_lab()) GTEST_SKIP() << volume.failure();
        if (!volume.failure().empty()) Q7_SKIP_FOR_WANT_OF(Want::Installed) << volume.failure();
    }

    // Hands the mounted volume to the program as its drive C through a machine description,
    // {"drives": {"C": root}}; file names in the arguments are therefore relative to that root.
    static ProgramRun atrset(const std::string& root, const std::vector<std::string>& arguments) {
        return run_program("atrset", arguments, {nlohmann::json{{"drives", {{"C", root}}}}.dump()});
    }

    static std::vector<std::string> with(const std::string& first, const std::vector<std::string>& rest) {
        std::vector<std::string> all{first};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }
};

// GoogleTest builds a new fixture for each case, so each one has a volume of its own and no byte
// carries over. The member is constructed before SetUp, which is why failure() can be asked there.
class FatDriveChange : public FatDrive, public ::testing::TestWithParam<ByteChange> {
protected:
    void SetUp() override {
        umask(022);
        skip_without_volume(fat);
    }
    KernelVolume fat{KernelDriver::Vfat};
};

class FatDriveListing : public FatDrive, public ::testing::TestWithParam<ByteListing> {
protected:
    void SetUp() override {
        umask(022);
        skip_without_volume(fat);
    }
    KernelVolume fat{KernelDriver::Vfat};
};

class FatDriveNormalUser : public FatDrive, public ::testing::TestWithParam<UserCase> {
protected:
    void SetUp() override {
        umask(022);
        skip_without_volume(fat);
    }
    // GetParam() may be used in a member initializer because GoogleTest sets the parameter before
    // it constructs the fixture.
    KernelVolume fat{KernelDriver::Vfat, GetParam().mount_options};
};

class FatDriveRules : public FatDrive, public ::testing::Test {
protected:
    void SetUp() override {
        umask(022);
        skip_without_volume(fat);
    }
    KernelVolume fat{KernelDriver::Vfat};
};

}  // namespace

TEST_P(FatDriveChange, TheByteChangesAsTheSwitchesSay) {
    const ByteChange& c = GetParam();
    const std::string file = fat.root() + "/file.txt";
    make_file(file, 3);
    ASSERT_TRUE(set_fat_byte_by_ioctl(file, c.before));
    // Checks the starting point first, so that a byte the driver did not take is not blamed on
    // ATRSET.
    ASSERT_EQ(fat_byte_by_ioctl(file), c.before);

    const ProgramRun run = atrset(fat.root(), with("file.txt", c.switches));
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
    const auto listed = listed_files(run.output);
    // Asserted before at(), which would throw for a name that is not listed. ATRSET lists the name
    // in capitals though the file was made in lower case.
    ASSERT_TRUE(listed.count("FILE.TXT")) << run.output;
    EXPECT_EQ(listed.at("FILE.TXT").previous, c.previous) << run.output;
    EXPECT_EQ(listed.at("FILE.TXT").next, c.next) << run.output;
    // Read through the mounted driver first; mtools then reads the image itself, which shows that
    // the change reached the volume and not just the driver's memory.
    EXPECT_EQ(fat_byte_by_ioctl(file), c.after);
    EXPECT_EQ(bytes_by_mattrib(fat, {"file.txt"}).at("file.txt"), c.after);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FatDriveChange,
    ::testing::Values(ByteChange{"hidden_set", {"/H+"}, 0x20, 0x22, "A", "HA"},
                      ByteChange{"hidden_cleared", {"/H-"}, 0x22, 0x20, "HA", "A"},
                      ByteChange{"system_cleared", {"/S-"}, 0x24, 0x20, "SA", "A"},
                      ByteChange{"archive_set", {"/A+"}, 0x00, 0x20, "", "A"},
                      ByteChange{"archive_cleared", {"/A-"}, 0x20, 0x00, "A", ""},
                      ByteChange{"read_only_and_hidden_set", {"/R+", "/H+"}, 0x20, 0x23, "A", "RHA"},
                      ByteChange{"all_cleared", {"/-"}, 0x27, 0x00, "RHSA", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FatDriveListing, TheListingShowsTheByte) {
    const ByteListing& c = GetParam();
    const std::string file = fat.root() + "/file.txt";
    make_file(file, 1);
    ASSERT_TRUE(set_fat_byte_by_ioctl(file, c.byte));

    // A pattern without switches asks for a listing only.
    const ProgramRun run = atrset(fat.root(), {"*.*"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const auto listed = listed_files(run.output);
    ASSERT_TRUE(listed.count("FILE.TXT")) << run.output;
    EXPECT_EQ(listed.at("FILE.TXT").previous, c.letters) << run.output;
    EXPECT_EQ(fat_byte_by_ioctl(file), c.byte);  // a listing writes nothing
}

INSTANTIATE_TEST_SUITE_P(Cases, FatDriveListing,
    ::testing::Values(ByteListing{"nothing", 0x00, ""}, ByteListing{"read_only", 0x01, "R"},
                      ByteListing{"hidden", 0x02, "H"}, ByteListing{"system", 0x04, "S"},
                      ByteListing{"archive", 0x20, "A"}, ByteListing{"all_four", 0x27, "RHSA"}),
    [](const auto& info) { return std::string(info.param.name); });

// FAT has a hidden bit of its own: a name beginning with a dot is no sign.
TEST_F(FatDriveRules, DotFileIsWhatItsByteSays) {
    const std::string file = fat.root() + "/.dotfile";
    make_file(file, 1);
    ASSERT_TRUE(set_fat_byte_by_ioctl(file, 0x20));
    const ProgramRun run = atrset(fat.root(), {"*.*"});
    const auto listed = listed_files(run.output);
    // The short name given to the dot file is not foreseen here, so the test takes the only entry;
    // the count also guards begin() below.
    ASSERT_EQ(listed.size(), 1u) << run.output;
    EXPECT_EQ(listed.begin()->second.previous, "A") << run.output;
}

TEST_P(FatDriveNormalUser, TheDriversRulesDecide) {
    const UserCase& c = GetParam();
    const std::string file = fat.root() + "/file.txt";
    make_file(file, 5);
    // Set by the test's own process, since in the refused cases the user could not prepare the
    // byte.
    ASSERT_TRUE(set_fat_byte_by_ioctl(file, c.before));
    const ProgramRun run = run_atrset_as(with("file.txt", c.switches), drive_description(fat.root()), test_user);
    // A refusal is told by the message alone: the exit code is 0 either way.
    EXPECT_EQ(run.exit_code, 0);
    // The 5 is the size passed to make_file. On a refusal the line ends right after the old
    // letters, with no new ones, and the message comes on the next line.
    const std::string line = std::string("FILE.TXT       5            ") + c.previous;
    if (c.refused)
        EXPECT_NE(run.output.find(line + "\r\nAttribute can not be changed\r\n"), std::string::npos) << run.output;
    else
        EXPECT_EQ(run.output.find("Attribute can not be changed"), std::string::npos) << run.output;
    EXPECT_EQ(fat_byte_by_ioctl(file), c.after);
    EXPECT_EQ(bytes_by_mattrib(fat, {"file.txt"}).at("file.txt"), c.after);
}

// vfat lets the owner (or CAP_FOWNER) change the byte; with sys_immutable,
// S also needs CAP_LINUX_IMMUTABLE, which a normal user has not.
INSTANTIATE_TEST_SUITE_P(Cases, FatDriveNormalUser,
    ::testing::Values(UserCase{"owner_hides", "uid=54321,gid=54321", {"/H+"}, 0x20, 0x22, "A", false},
                      UserCase{"owner_makes_read_only", "uid=54321,gid=54321", {"/R+"}, 0x20, 0x21, "A", false},
                      UserCase{"another_owners_file_is_refused", "", {"/H+"}, 0x20, 0x20, "A", true},
                      UserCase{"owner_hides_with_sys_immutable", "uid=54321,gid=54321,sys_immutable", {"/H+"},
                               0x20, 0x22, "A", false},
                      UserCase{"system_needs_immutable_capability", "uid=54321,gid=54321,sys_immutable", {"/S+"},
                               0x20, 0x20, "A", true}),
    [](const auto& info) { return std::string(info.param.name); });
