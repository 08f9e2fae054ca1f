// ATRSET on a real FAT file system (an image mounted by the kernel's vfat):
// the 8.3 name it shows and accepts for each file is the one FAT keeps on
// disk, the name DOS and Windows know the file by, also where files that
// share a prefix were made out of order, by another tool, or in the place
// of one deleted. Checked against FAT's own view: mtools' mdir and mattrib
// on the unmounted image. Needs the superuser and a kernel with vfat: the
// lab (tests/lab) runs these on Debian's own kernel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/atrset_listing.hpp"
#include "support/dos_files.hpp"
#include "support/kernel_volume.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"
#include "support/volume_views.hpp"

using namespace q7test;

namespace {

struct MadeOnFat {
    const char* name;
    // Shell commands run in the mounted volume's root, making its files;
    // before them, on the image not yet mounted, `by_mtools` (IMAGE names it).
    const char* by_linux;
    const char* by_mtools;
    const char* specification;  // what ATRSET lists
    const char* directory;      // where mdir looks: the specification's directory on disk
    const char* changed;        // a file given /R+ by its short name, which alone must become read-only
};

void PrintTo(const MadeOnFat& made, std::ostream* out) { *out << made.name; }

const MadeOnFat cases[] = {
    {"MadeOutOfOrder", "printf 22 > longname2.txt && printf 1 > longname1.txt", "", "*.*", "::",
     "LONGNA~2.TXT"},
    {"MadeInThePlaceOfOneDeleted",
     "printf 1 > longname1.txt && printf 22 > longname2.txt && printf 333 > longname3.txt && rm longname1.txt && "
     "printf 4444 > longname4.txt",
     "", "*.*", "::", "LONGNA~1.TXT"},
    {"MadeByAnotherToolFirst", "printf 22 > longname0.txt",
     "printf 1 > \"$WORK/one\" && mcopy -i \"$IMAGE\" \"$WORK/one\" ::longname9.txt", "*.*", "::", "LONGNA~2.TXT"},
    {"EightThreeNamesInAnyCase", "printf 1 > readme.txt && printf 22 > UPPER.TXT && printf 333 > Mixed.Txt",
     "printf 4444 > \"$WORK/four\" && mcopy -i \"$IMAGE\" \"$WORK/four\" ::SHORT.TXT", "*.*", "::", "MIXED.TXT"},
    {"DirectoriesMadeOutOfOrder",
     "mkdir 'Long Directory 2' 'Long Directory 1' && printf 22 > 'Long Directory 2/in two.txt' && "
     "printf 1 > 'Long Directory 1/in one.txt'",
     "", "LONGDI~1\\*.*", "::/Long Directory 2", "LONGDI~1\\INTWO~1.TXT"},
};

class FatNames : public testing::TestWithParam<MadeOnFat> {
protected:
    void SetUp() override {
        umask(022);
        if (fat.no_driver_here()) GTEST_SKIP() << "no FAT volume to try: " << fat.failure();
        if (!fat.failure().empty())
            Q7_SKIP_FOR_WANT_OF(Want::InstalledAsRoot) << "no FAT volume to try: " << fat.failure();
    }

    ProgramRun atrset_on_drive(const std::vector<std::string>& arguments) {
        nlohmann::json description;
        description["drives"]["C"] = fat.root();
        return run_program("atrset", arguments, {description.dump()});
    }

    // The built-in C:, the shell's directory the volume's root.
    ProgramRun atrset_in_root(const std::vector<std::string>& arguments) {
        RunOptions options;
        options.working_directory = fat.root();
        return run_program("atrset", arguments, options);
    }

    KernelVolume fat{KernelDriver::Vfat};
};

}  // namespace

// Every name ATRSET lists is FAT's short name of the same file (the sizes
// tell the files apart), on a mapped drive and on the built-in C: alike,
// and a change through one reaches that file and no other.
TEST_P(FatNames, EachFileIsTheNameOnDisk) {
    const MadeOnFat& made = GetParam();
    if (*made.by_mtools) {
        ASSERT_TRUE(fat.unmount()) << fat.failure();
        const ProgramRun run = run_shell("WORK=" + shell_quoted(make_temp_directory()) + " IMAGE=" +
                                         shell_quoted(fat.image_path()) + " MTOOLS_SKIP_CHECK=1 sh -ec " +
                                         shell_quoted(made.by_mtools) + " 2>&1");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        ASSERT_TRUE(fat.mount()) << fat.failure();
    }
    const ProgramRun making = run_shell("cd " + shell_quoted(fat.root()) + " && " + made.by_linux + " 2>&1");
    ASSERT_EQ(making.exit_code, 0) << making.output;

    const ProgramRun listing = atrset_on_drive({made.specification});
    ASSERT_EQ(listing.exit_code, 0) << listing.errors;
    EXPECT_EQ(atrset_in_root({made.specification}).output, listing.output);
    const std::string changed = std::string(made.changed).substr(std::string(made.changed).rfind('\\') + 1);
    const ProgramRun change = atrset_on_drive({made.changed, "/R+"});
    ASSERT_EQ(change.exit_code, 0) << change.errors;
    EXPECT_EQ(listed_files(change.output)[changed].next, "RA") << change.output;
    ASSERT_TRUE(fat.unmount()) << fat.failure();

    const auto listed = listed_files(listing.output);
    const auto on_disk = entries_by_mdir(fat.image_path(), made.directory);
    size_t files_on_disk = 0;
    for (const auto& [short_name, entry] : on_disk) {
        if (entry.size == "<DIR>") continue;
        ++files_on_disk;
        SCOPED_TRACE(short_name + " (" + entry.long_name + ")");
        ASSERT_TRUE(listed.count(short_name)) << listing.output;
        EXPECT_EQ(listed.at(short_name).size, entry.size);
        EXPECT_EQ(read_only_by_mattrib(fat.image_path(), std::string(made.directory) + "/" + short_name),
                  short_name == changed);
    }
    EXPECT_EQ(listed.size(), files_on_disk) << listing.output;
}

INSTANTIATE_TEST_SUITE_P(Files, FatNames, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<MadeOnFat>& info) { return std::string(info.param.name); });

namespace {

// The UTF-16 form FAT's long names are kept in.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += {c, '\0'};
    return out;
}

}  // namespace

// A volume made up or damaged so that a long name holds a slash
// ("../victim.txt"): Linux's own reading of the directory refuses such a
// name, the driver's read of both names gives it. It names no file here:
// the file that path would reach beside the volume is neither listed nor
// changed, on the built-in C: (the shell in the volume's root) nor on a
// mapped drive.
TEST(FatMadeUpNames, NameWithASlashReachesNothingOutside) {
    KernelVolume fat(KernelDriver::Vfat);
    if (fat.no_driver_here()) GTEST_SKIP() << "no FAT volume to try: " << fat.failure();
    if (!fat.failure().empty())
        Q7_SKIP_FOR_WANT_OF(Want::InstalledAsRoot) << "no FAT volume to try: " << fat.failure();
    write_file(fat.root() + "/zzzvictim.txt", "1");
    write_file(fat.root() + "/plain.txt", "22");
    ASSERT_TRUE(fat.unmount()) << fat.failure();
    std::string image = read_file(fat.image_path());
    const size_t at = image.find(utf16("zzzvi"));
    ASSERT_NE(at, std::string::npos);
    image.replace(at, 6, utf16("../"));
    write_file(fat.image_path(), image);
    ASSERT_TRUE(fat.mount()) << fat.failure();
    const std::string beside = fat.root().substr(0, fat.root().rfind('/')) + "/victim.txt";
    write_file(beside, "333");
    chmod(beside.c_str(), 0644);

    RunOptions in_root;
    in_root.working_directory = fat.root();
    RunOptions on_drive;
    on_drive.description_json = nlohmann::json{{"drives", {{"C", fat.root()}}}}.dump();
    for (const RunOptions& options : {in_root, on_drive}) {
        const ProgramRun change = run_program("atrset", {"*.*", "/R+"}, options);
        const auto listed = listed_files(change.output);
        EXPECT_EQ(listed.size(), 1u) << change.output;
        EXPECT_EQ(listed.count("PLAIN.TXT"), 1u) << change.output;
        struct stat about;
        ASSERT_EQ(stat(beside.c_str(), &about), 0);
        EXPECT_EQ(about.st_mode & 07777, 0644u);
    }
    EXPECT_FALSE(dosattrib_of(beside));
}
