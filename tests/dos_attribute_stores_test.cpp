// The file systems that keep DOS's attributes themselves, each on its own
// driver: NTFS on ntfs-3g (FUSE) and on the kernel's ntfs3, FAT on the
// kernel's vfat. The byte a program gets from DOS (4300h, the search
// record) holds DOS's bits alone, whatever else the file system's word
// holds; a change writes that word, keeps its other bits, writes nothing
// else and never names a file's dot its H; and FAT's driver rules (the
// owner, sys_immutable, a read-only mount) answer code 5 with the byte
// kept. ntfs3 and vfat need a kernel that has them (the lab on Debian 12's
// kernel); elsewhere their cases skip, saying so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/dos/file_services.hpp"
#include "support/atrset_listing.hpp"
#include "support/atrset_processes.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/kernel_volume.hpp"
#include "support/ntfs_volume.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

enum class Driver { Ntfs3g, Ntfs3, Vfat };

// A word the file system keeps, and the byte DOS shows for it.
struct ShownByte {
    uint32_t word;
    uint8_t byte;
};

// A word before, what ATRSET is asked, the word after.
struct WordChange {
    uint32_t before;
    std::vector<std::string> switches;
    uint32_t after;
};

struct StoreCase {
    const char* name;
    Driver driver;
    std::vector<ShownByte> shown;
    std::vector<WordChange> changes;
    uint32_t beyond_dos;  // a bit beyond DOS's that a directory's word may hold
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

// NTFS's words: "normal" alone, and bits beyond DOS's (temporary 100h,
// not content indexed 2000h) that neither reach a program nor go away.
const std::vector<ShownByte> ntfs_shown{
    {0x80, 0x00}, {0x01, 0x01}, {0x27, 0x27}, {0x120, 0x20}, {0x2006, 0x06}, {0x2127, 0x27},
};
const std::vector<WordChange> ntfs_changes{
    {0x20, {"/H+"}, 0x22},          {0x22, {"/H-"}, 0x20},           {0x80, {"/A+"}, 0x20},
    {0x20, {"/A-"}, 0x80},          {0x27, {"/-"}, 0x80},            {0x120, {"/R+", "/S+"}, 0x125},
    {0x2021, {"/R-", "/A-"}, 0x2000}, {0x20, {"/R+", "/H+"}, 0x23},
};
// FAT's byte has no "normal"; its driver keeps directory and volume
// label itself and no bit above the six.
const std::vector<ShownByte> fat_shown{{0x00, 0x00}, {0x01, 0x01}, {0x06, 0x06}, {0x27, 0x27}};
const std::vector<WordChange> fat_changes{
    {0x20, {"/H+"}, 0x22}, {0x22, {"/H-"}, 0x20}, {0x24, {"/S-"}, 0x20},           {0x00, {"/A+"}, 0x20},
    {0x20, {"/A-"}, 0x00}, {0x27, {"/-"}, 0x00},  {0x20, {"/R+", "/H+"}, 0x23}, {0x21, {"/R-"}, 0x20},
};

// One volume of a case's driver, and its own view of a file's word.
class StoreVolume {
public:
    explicit StoreVolume(Driver driver) : driver(driver) {
        if (driver == Driver::Ntfs3g) ntfs = std::make_unique<NtfsVolume>();
        else kernel = std::make_unique<KernelVolume>(driver == Driver::Vfat ? KernelDriver::Vfat : KernelDriver::Ntfs3);
    }
    std::string failure() const { return ntfs ? ntfs->failure() : kernel->failure(); }
    bool without_fuse() const { return ntfs && ntfs->no_fuse_here(); }
    std::string root() const { return ntfs ? ntfs->root() : kernel->root(); }
    long word(const std::string& path) const {
        if (ntfs) return ntfs_word_by_getfattr(path);
        return driver == Driver::Vfat ? fat_byte_by_ioctl(path) : ntfs3_word_by_xattr(path);
    }
    bool set_word(const std::string& path, uint32_t word) const {
        if (ntfs) return set_ntfs_word_by_setfattr(path, word);
        return driver == Driver::Vfat ? set_fat_byte_by_ioctl(path, word) : set_ntfs3_word_by_xattr(path, word);
    }

    const Driver driver;

private:
    std::unique_ptr<NtfsVolume> ntfs;
    std::unique_ptr<KernelVolume> kernel;
};

// Skips the test where the case's volume cannot be had here: call through
// ASSERT_NO_FATAL_FAILURE and return when IsSkipped().
void skip_without(const StoreVolume& volume) {
    if (volume.failure().empty()) return;
    // ntfs-3g is installed by setup.sh; a kernel's driver is not.
    if (volume.driver == Driver::Ntfs3g && !volume.without_fuse())
        Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << "no volume to try: " << volume.failure();
    GTEST_SKIP() << "no volume to try: " << volume.failure();
}

class AttributeStores : public DosDrive, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override {
        DosDrive::SetUp();
        volume = std::make_unique<StoreVolume>(GetParam().driver);
        ASSERT_NO_FATAL_FAILURE(skip_without(*volume));
        if (IsSkipped()) return;
        root = volume->root();
    }

    void TearDown() override {
        DosDrive::TearDown();
        volume.reset();
    }

    uint8_t byte_by_4300h(const std::string& dos_name) {
        put_text(dos_name);
        pc::CpuRegisters r = pointing_at_text(0x4300, 0);
        EXPECT_TRUE(machine().file_services().file_attributes(r).ok()) << dos_name;
        return uint8_t(r.cx);
    }

    uint8_t byte_by_search(const std::string& dos_name) {
        put_text(dos_name);
        pc::CpuRegisters r = pointing_at_text(0x4E00, 0x37);
        EXPECT_TRUE(machine().file_services().find_first_file(r).ok()) << dos_name;
        return memory().read_byte(data_segment, uint16_t(transfer_area + 21));
    }

    ProgramRun atrset(const std::vector<std::string>& arguments) {
        nlohmann::json description;
        description["drives"]["C"] = root;
        return run_program("atrset", arguments, {description.dump()});
    }

    std::unique_ptr<StoreVolume> volume;
};

}  // namespace

TEST_P(AttributeStores, ProgramsAreShownDosBitsAlone) {
    const auto& shown = GetParam().shown;
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        make_file(at(name), 1);
        ASSERT_TRUE(volume->set_word(at(name), shown[i].word)) << name;
    }
    make_directory(at("sub"));
    const long directory_word = volume->word(at("sub"));
    ASSERT_GE(directory_word, 0);
    ASSERT_TRUE(volume->set_word(at("sub"), (uint32_t(directory_word) & ~uint32_t(dos_bits)) | 0x02 |
                                                GetParam().beyond_dos));
    boot_on_drive();
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        SCOPED_TRACE(name + " with word " + std::to_string(shown[i].word));
        EXPECT_EQ(byte_by_4300h(name), shown[i].byte);
        EXPECT_EQ(byte_by_search(name), shown[i].byte);
    }
    EXPECT_EQ(byte_by_4300h("SUB"), 0x12);
    EXPECT_EQ(byte_by_search("SUB"), 0x12);
}

TEST_P(AttributeStores, ChangeWritesTheFileSystemsWordAlone) {
    const auto& changes = GetParam().changes;
    for (size_t i = 0; i < changes.size(); ++i) {
        const std::string name = "c" + std::to_string(i) + ".txt";
        make_file(at(name), 2);
        ASSERT_TRUE(volume->set_word(at(name), changes[i].before)) << name;
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        const WordChange& c = changes[i];
        const std::string name = "c" + std::to_string(i) + ".txt";
        SCOPED_TRACE(name);
        std::vector<std::string> arguments{name};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const ProgramRun run = atrset(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const auto listed = listed_files(run.output);
        ASSERT_TRUE(listed.count(upper(name))) << run.output;
        EXPECT_EQ(listed.at(upper(name)).previous, atrset_letters(int(c.before) & dos_bits)) << run.output;
        EXPECT_EQ(listed.at(upper(name)).next, atrset_letters(int(c.after) & dos_bits)) << run.output;
        EXPECT_EQ(volume->word(at(name)), long(c.after));
        EXPECT_FALSE(dosattrib_of(at(name)));
    }
}

// The name plays no part: a dot file is hidden where its word says so.
TEST_P(AttributeStores, DotFileIsWhatItsWordSays) {
    make_file(at(".profile"), 1);
    ASSERT_TRUE(volume->set_word(at(".profile"), 0x20));
    const ProgramRun listing = atrset({"*.*"});
    EXPECT_EQ(listed_files(listing.output)["PROFIL~1"].previous, "A") << listing.output;
    const ProgramRun hide = atrset({"PROFIL~1", "/H+"});
    EXPECT_EQ(listed_files(hide.output)["PROFIL~1"].next, "HA") << hide.output;
    EXPECT_EQ(volume->word(at(".profile")), 0x22);
}

INSTANTIATE_TEST_SUITE_P(, AttributeStores,
                         ::testing::Values(StoreCase{"ntfs_3g", Driver::Ntfs3g, ntfs_shown, ntfs_changes, 0x2000},
                                           StoreCase{"ntfs3", Driver::Ntfs3, ntfs_shown, ntfs_changes, 0x2000},
                                           StoreCase{"vfat", Driver::Vfat, fat_shown, fat_changes, 0}),
                         [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

namespace {

// Ids no account on a test machine is expected to hold.
constexpr AsUser fat_owner{54321, 54321};
constexpr uid_t other_owner = 54322;

// A file on FAT with a byte, the volume mounted again with `options`, and
// ATRSET run by `user` (or the superuser).
struct FatRuleCase {
    const char* name;
    std::string options;
    std::optional<AsUser> user;
    uint32_t before;
    const char* change;
    uint32_t after;  // `before` where refused
};

void PrintTo(const FatRuleCase& c, std::ostream* out) { *out << c.name; }

class FatDriverRules : public ::testing::TestWithParam<FatRuleCase> {};

const std::string owned_by_user = "uid=" + std::to_string(fat_owner.uid) + ",gid=" + std::to_string(fat_owner.gid);

}  // namespace

TEST_P(FatDriverRules, WhatTheDriverRefusesIsCodeFiveWithTheByteKept) {
    const FatRuleCase& c = GetParam();
    KernelVolume fat(KernelDriver::Vfat);
    if (!fat.failure().empty()) GTEST_SKIP() << "no volume to try: " << fat.failure();
    const std::string file = fat.root() + "/f.txt";
    make_file(file, 4);
    make_file(fat.root() + "/g.txt", 4);
    ASSERT_TRUE(set_fat_byte_by_ioctl(file, c.before));
    ASSERT_TRUE(fat.remount(c.options)) << fat.failure();

    nlohmann::json description;
    description["drives"]["C"] = fat.root();
    // A description every user may read.
    const std::string shared = make_temp_directory();
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    write_file(shared + "/dos.json", description.dump());
    const ProgramRun run = c.user ? run_atrset_as({"*.*", c.change}, shared + "/dos.json", *c.user)
                                  : run_program("atrset", {"*.*", c.change}, {description.dump()});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const bool refused = c.after == c.before;
    EXPECT_EQ(run.output.find("Attribute can not be changed") != std::string::npos, refused) << run.output;
    auto listed = listed_files(run.output);
    EXPECT_EQ(listed["F.TXT"].next, refused ? "" : atrset_letters(int(c.after))) << run.output;
    // The run ends at the file refused; nothing after it is touched.
    EXPECT_EQ(listed.count("G.TXT"), refused ? 0u : 1u) << run.output;
    EXPECT_EQ(fat_byte_by_ioctl(file), long(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    , FatDriverRules,
    ::testing::Values(
        FatRuleCase{"owner_sets_hidden", owned_by_user, fat_owner, 0x20, "/H+", 0x22},
        FatRuleCase{"owner_clears_read_only", owned_by_user, fat_owner, 0x21, "/R-", 0x20},
        FatRuleCase{"another_users_file_is_refused", "uid=" + std::to_string(other_owner), fat_owner, 0x20, "/H+",
                    0x20},
        FatRuleCase{"owner_without_immutable_capability_sets_no_system", owned_by_user + ",sys_immutable",
                    fat_owner, 0x20, "/S+", 0x20},
        FatRuleCase{"owner_without_immutable_capability_clears_no_system", owned_by_user + ",sys_immutable",
                    fat_owner, 0x24, "/S-", 0x24},
        FatRuleCase{"owner_changes_other_bits_of_a_system_file_without_sys_immutable", owned_by_user, fat_owner,
                    0x24, "/H+", 0x26},
        FatRuleCase{"superuser_sets_system_with_sys_immutable", "sys_immutable", std::nullopt, 0x20, "/S+", 0x24},
        FatRuleCase{"read_only_mount_is_refused", "ro", std::nullopt, 0x20, "/H+", 0x20}),
    [](const testing::TestParamInfo<FatRuleCase>& info) { return std::string(info.param.name); });
