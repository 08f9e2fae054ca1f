// The stand-in DOS's file services over real host directories: the
// search, paths and drives, and the attribute byte as Wine and Samba keep
// it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/dos/file_services.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using pc::CpuRegisters;
using pc::dos::DosResult;
using namespace q7test;

namespace {

// The tests lay out real files in a temporary host directory, boot a machine that sees it as a
// drive, and call the DOS file services as a program would. A path is written into emulated memory
// and registers are pointed at it; a search leaves its record in the disk transfer area, from
// which the fixture decodes it. A record is overwritten by the next find, so it must be read
// before the search goes on. Changes are checked on the host side too, through file mode and
// stored attribute value, since a file's read-only state can live in both.
struct Found {
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    std::string name;
};

// What a search gives: the names in order and the code that ended it.
struct Listing {
    std::vector<std::string> names;
    // 18 when the directory was found and no further file matches, 3 when the path to it cannot be
    // followed.
    uint16_t end_code = 0;
};

class DosFiles : public DosDrive {
protected:
    // An immutable file can be neither changed nor unlinked, so the flags come off before the base
    // class does its own cleaning up.
    void TearDown() override {
        for (const auto& path : immutable) set_immutable(path, false);
        DosDrive::TearDown();
    }

    // The default 0x27 admits read-only, hidden, system and archive files (1, 2, 4 and 20h) but
    // not directories, which need 10h.
    DosResult find_first(const std::string& spec, uint16_t search_attributes = 0x27) {
        put_text(spec);
        CpuRegisters r = pointing_at_text(0x4E00, search_attributes);
        return machine().file_services().find_first_file(r);
    }

    // No path is passed: the search continues from what the last find_first set up for the current
    // transfer area.
    DosResult find_next() {
        CpuRegisters r;
        r.ax = 0x4F00;
        return machine().file_services().find_next_file(r);
    }

    // Function 1 in the low byte of AX means set, 0 means get. The path goes through the same text
    // buffer as a search specification, so each call replaces the previous one.
    DosResult set_attributes(const std::string& path, uint16_t attributes, uint8_t function = 1) {
        put_text(path);
        CpuRegisters r = pointing_at_text(uint16_t(0x4300 | function), attributes);
        return machine().file_services().file_attributes(r);
    }

    // Error codes start above 0, so 0 can stand for success and one comparison checks both outcome
    // and code.
    static uint16_t code_of(const DosResult& result) { return result.ok() ? 0 : result.error(); }

    Found found() {
        const auto byte = [this](uint16_t i) { return memory().read_byte(data_segment, uint16_t(transfer_area + i)); };
        Found f;
        f.attributes = byte(21);
        f.time = uint16_t(byte(22) | byte(23) << 8);
        f.date = uint16_t(byte(24) | byte(25) << 8);
        // The bytes are widened before they are shifted: a byte of 80h or more moved up 24 places
        // would not fit an int, and the 3 GiB file has C0h there.
        f.size = uint32_t(byte(26)) | uint32_t(byte(27)) << 8 | uint32_t(byte(28)) << 16 | uint32_t(byte(29)) << 24;
        // The name field is 13 bytes, from 30 to 42: up to 12 characters of NAME.EXT and a NUL.
        // The bound stops the loop if the NUL is not there.
        for (uint16_t i = 30; i < 43 && byte(i) != 0; ++i) f.name += char(byte(i));
        return f;
    }

    Listing list(const std::string& spec, uint16_t search_attributes = 0x27) {
        Listing listing;
        DosResult result = find_first(spec, search_attributes);
        while (result.ok()) {
            listing.names.push_back(found().name);
            result = find_next();
        }
        // The loop ends only on a failed call, so there is an error to read here.
        listing.end_code = result.error();
        return listing;
    }

    // Skips the test when the flag cannot be set (it needs the superuser
    // and a filesystem that keeps it): call through ASSERT_NO_FATAL_FAILURE
    // and return when IsSkipped().
    void make_immutable(const std::string& path) {
        if (!set_immutable(path, true))
            Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << "cannot set the immutable flag: needs the superuser and a filesystem that keeps it";
        immutable.push_back(path);
    }

    std::vector<std::string> immutable;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(DosFiles, SearchFindsFilesInHostOrderNeverDirectories) {
    make_file(at("b.dat"), 1234);
    make_file(at("A.TXT"));
    make_file(at(".hidden"));
    make_file(at("Long name.text"));
    make_directory(at("sub"));
    boot_on_drive();

    const Listing all = list("*.*");
    // The order follows the bytes of the host names, not the DOS names or the order of creation:
    // '.' (2Eh), 'A' (41h), 'L' (4Ch), 'b' (62h). Sorting by DOS name would have put HIDDEN~1
    // third.
    EXPECT_EQ(all.names, (Names{"HIDDEN~1", "A.TXT", "LONGNA~1.TEX", "B.DAT"}));
    EXPECT_EQ(all.end_code, 18);
    // Adding 10h to the search attributes lets directories join the files; it does not restrict
    // the search to them.
    EXPECT_EQ(list("*.*", 0x37).names, (Names{"HIDDEN~1", "A.TXT", "LONGNA~1.TEX", "B.DAT", "SUB"}));

    ASSERT_TRUE(find_first("b.dat").ok());
    EXPECT_EQ(found().size, 1234u);
    EXPECT_EQ(found().attributes, 0x20);
    ASSERT_TRUE(find_first("HIDDEN~1").ok());
    EXPECT_EQ(found().attributes, 0x22);  // a dot name is hidden
    ASSERT_TRUE(find_first("SUB", 0x10).ok());
    EXPECT_EQ(found().attributes, 0x10);
    EXPECT_EQ(found().size, 0u);
}

// Host byte order, bytes taken as unsigned: a name before every longer one
// it begins, a difference past the eighth byte counted, a byte above 7Fh
// after every ASCII one.
TEST_F(DosFiles, SearchOrderIsTheHostNamesByteOrder) {
    for (const char* name : {"\xC3\xA9", "zz", "ABCDEFGHA", "ABCDEFGH.B", "ABCDEFGH", "ABCDEFGH.A", "ABCDEFG"})
        make_file(at(name));
    boot_on_drive();
    EXPECT_EQ(list("*.*").names,
              (Names{"ABCDEFG", "ABCDEFGH", "ABCDEFGH.A", "ABCDEFGH.B", "ABCDEF~1", "ZZ", "_~1"}));
}

TEST_F(DosFiles, PatternsAsDosMatchesThem) {
    for (const char* name : {"readme", "readme.txt", "notes.txt", "abc", "abcd", "x.c"}) make_file(at(name));
    boot_on_drive();
    // Name and extension are compared as fields of 8 and 3 filled up with blanks. So "ABC?" also
    // finds ABC, as the question mark matches a blank, "*" without an extension finds only names
    // that have none, and READMEXY does not match README.
    const struct {
        const char* spec;
        Names names;
    } cases[] = {
        {"*", {"ABC", "ABCD", "README"}},
        {"*.", {"ABC", "ABCD", "README"}},
        {"*.TXT", {"NOTES.TXT", "README.TXT"}},
        {"*.t*", {"NOTES.TXT", "README.TXT"}},
        {"abc", {"ABC"}},
        {"ABC?", {"ABC", "ABCD"}},
        {"readme.*", {"README", "README.TXT"}},
        {"README.TXTX", {"README.TXT"}},  // characters past a field are ignored
        {"READMEXY.TXT", {}},
        {"?.C", {"X.C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(list(c.spec).names, c.names) << c.spec;
    EXPECT_EQ(code_of(find_first("*.zip")), 18);
    // The failed find_first left no search to continue, so going on gives the same code.
    EXPECT_EQ(code_of(find_next()), 18);
}

TEST_F(DosFiles, SearchAttributesLetHiddenAndSystemThrough) {
    make_file(at("plain"));
    make_file(at("hidden"));
    set_dosattrib(at("hidden"), "0x22");
    make_file(at("system"));
    set_dosattrib(at("system"), "0x24");
    // This file has no stored value; it is read-only by its mode alone.
    make_file(at("readonly"), 0, 0444);
    make_directory(at("dir"));
    boot_on_drive();
    // Hidden, system and directory each need their own bit in CX, and a file lacking it is left
    // out. Read-only and archive need none: READONLY is found even with CX = 0.
    const struct {
        uint16_t cx;
        Names names;
    } cases[] = {
        {0x27, {"HIDDEN", "PLAIN", "READONLY", "SYSTEM"}},
        {0x00, {"PLAIN", "READONLY"}},
        {0x02, {"HIDDEN", "PLAIN", "READONLY"}},
        {0x04, {"PLAIN", "READONLY", "SYSTEM"}},
        {0x10, {"DIR", "PLAIN", "READONLY"}},
        {0x3F, {"DIR", "HIDDEN", "PLAIN", "READONLY", "SYSTEM"}},
    };
    for (const auto& c : cases) EXPECT_EQ(list("*.*", c.cx).names, c.names) << c.cx;
}

TEST_F(DosFiles, TransferAreaRecord) {
    // The cast comes before the shift, as 3 << 30 does not fit an int.
    make_file(at("three.gib"), size_t(3) << 30);
    make_file(at("five.gib"), size_t(5) << 30);
    make_file(at("dated"));
    tm when{};
    // The tm structure counts years from 1900 and months from 0, so this is 3 February 2001,
    // 04:05:07 local time. With tm_isdst at -1, mktime works out daylight saving itself.
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("dated").c_str(), times, 0), 0);
    boot_on_drive();

    ASSERT_TRUE(find_first("three.gib").ok());
    EXPECT_EQ(found().size, 0xC0000000u);
    ASSERT_TRUE(find_first("five.gib").ok());
    // The size field has 32 bits. Five GiB is 140000000h, which would be cut to 40000000h, one
    // GiB; the largest value is given instead.
    EXPECT_EQ(found().size, 0xFFFFFFFFu);
    ASSERT_TRUE(find_first("dated").ok());
    // Years from 1980 sit above bit 9, the month above bit 5 and the day below: 21, 2 and 3 give
    // 2A43h. Unlike tm, the month counts from 1.
    EXPECT_EQ(found().date, (2001 - 1980) << 9 | 2 << 5 | 3);
    // Seconds are kept in units of two, so 7 becomes 3.
    EXPECT_EQ(found().time, 4 << 11 | 5 << 5 | 3);
    // The name field: NAME.EXT, its NUL, zeros behind.
    ASSERT_TRUE(find_first("three.gib").ok());
    EXPECT_EQ(found().name, "THREE.GIB");
    // THREE.GIB fills offsets 30 to 38, which puts its NUL at 39 and the padding after it.
    for (uint16_t i = 39; i < 43; ++i) EXPECT_EQ(memory().read_byte(data_segment, uint16_t(transfer_area + i)), 0);
}

TEST_F(DosFiles, PathRunningPastItsSegmentsEndGoesOnAtItsStart) {
    make_file(at("wrap.txt"));
    boot_on_drive();
    // "WRAP.TXT" from 2000:FFFC: "WRAP" at its last four offsets, ".TXT"
    // and the NUL at 2000:0000, not at the next linear address (3000:0000).
    const std::string path = "WRAP.TXT";
    for (uint16_t i = 0; i <= path.size(); ++i)
        memory().write_byte(data_segment, uint16_t(0xFFFC + i), i < path.size() ? uint8_t(path[i]) : 0);
    memory().write_byte(0x3000, 0, 0);  // a reading on past the segment would end there, at "WRAP"
    CpuRegisters r = pointing_at_text(0x4E00, 0x27);
    r.dx = 0xFFFC;
    ASSERT_TRUE(machine().file_services().find_first_file(r).ok());
    EXPECT_EQ(found().name, "WRAP.TXT");
}

TEST_F(DosFiles, PathsDrivesAndTheCurrentDirectory) {
    make_directory(at("sub"));
    make_directory(at("sub/deeper"));
    make_directory(at("Long Directory"));
    make_file(at("top.txt"));
    make_file(at("sub/inner.txt"));
    make_file(at("sub/deeper/deep.txt"));
    make_file(at("Long Directory/in.txt"));
    // These two directories differ only in the extension, so the cases with overlong names show
    // which part was cut.
    make_directory(at("subdirec"));
    make_file(at("subdirec/x.txt"));
    make_directory(at("subdirec.tor"));
    make_file(at("subdirec.tor/y.txt"));
    boot_on_drive();
    const struct {
        const char* spec;
        Names names;
        // The code tells a bad path from an empty result: 3 if any directory before the last
        // component cannot be entered, 18 if it can but nothing in it matches.
        uint16_t end_code;
    } cases[] = {
        {"*.TXT", {"TOP.TXT"}, 18},
        {"SUB\\*.*", {"INNER.TXT"}, 18},
        {"sub/*.*", {"INNER.TXT"}, 18},
        {"C:\\SUB\\DEEPER\\*.*", {"DEEP.TXT"}, 18},
        {"c:sub\\deeper\\..\\*.*", {"INNER.TXT"}, 18},
        {"\\SUB\\.\\*.*", {"INNER.TXT"}, 18},
        {"LONGDI~1\\*.*", {"IN.TXT"}, 18},
        {"long directory\\*.*", {"IN.TXT"}, 18},
        {"..\\*.*", {}, 3},             // nothing above the root
        {"SUB\\..\\..\\*.*", {}, 3},
        {"NOPE\\*.*", {}, 3},
        {"TOP.TXT\\*.*", {}, 3},        // a file is no directory
        {"S*\\*.*", {}, 3},             // wildcards only in the last component
        {"SUB\\\\*.*", {}, 3},
        {"SUB\\", {}, 18},            // a directory, no file in it
        {"C:\\", {}, 18},
        {"NOPE\\", {}, 3},
        {"TOP.TXT.BAK", {}, 18},        // no DOS name has two dots
        {"*.TXT.*", {}, 18},
        {"SUBDIRECTORY\\*.*", {"X.TXT"}, 18},   // cut to 8.3 as DOS cuts it: SUBDIREC
        {"SUBDIREC.TORY\\*.*", {"Y.TXT"}, 18},  // SUBDIREC.TOR
        {"LONG DIRECTORY\\..\\*.TXT", {"TOP.TXT"}, 18},
        {"D:*.*", {}, 3},
        {"SUB\\NONE.*", {}, 18},
    };
    for (const auto& c : cases) {
        const Listing listing = list(c.spec);
        EXPECT_EQ(listing.names, c.names) << c.spec;
        EXPECT_EQ(listing.end_code, c.end_code) << c.spec;
    }

    // Starting in SUB, a relative path begins there and ".." may climb to the root, while a
    // leading backslash still means the root of the drive.
    boot_on_drive({{"directory", "C:\\SUB"}});
    EXPECT_EQ(list("*.*").names, Names{"INNER.TXT"});
    EXPECT_EQ(list("..\\*.*").names, Names{"TOP.TXT"});
    EXPECT_EQ(list("\\*.*").names, Names{"TOP.TXT"});
    EXPECT_EQ(list("DEEPER\\*.*").names, Names{"DEEP.TXT"});
    // A current directory that does not exist does not stop the boot. Relative paths then fail
    // with 3, and absolute ones work as before.
    boot_on_drive({{"directory", "C:\\MISSING"}});
    EXPECT_EQ(code_of(find_first("*.*")), 3);
    EXPECT_EQ(list("C:\\*.*").names, Names{"TOP.TXT"});
}

TEST_F(DosFiles, MappedDriveIsConfinedToItsRoot) {
    const std::string outside = make_temp_directory();
    make_file(outside + "/secret.txt");
    make_directory(at("inside"));
    make_file(at("inside/ok.txt"));
    // Two links lead out of the drive, two stay inside it and one leads nowhere. They are told
    // apart by where they end, not by being links.
    ASSERT_EQ(symlink(outside.c_str(), at("escape").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), at("secret.txt").c_str()), 0);
    ASSERT_EQ(symlink("inside", at("alias").c_str()), 0);
    ASSERT_EQ(symlink("inside/ok.txt", at("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", at("broken.txt").c_str()), 0);
    boot_on_drive();
    // Links that leave the root or lead nowhere are missing even with every kind of entry
    // admitted, and the rest show as what they point to.
    EXPECT_EQ(list("*.*", 0x37).names, (Names{"ALIAS", "INSIDE", "LINK.TXT"}));
    EXPECT_EQ(code_of(find_first("ESCAPE\\*.*")), 3);
    EXPECT_EQ(list("ALIAS\\*.*").names, Names{"OK.TXT"});
    // A file link out of the drive answers 2, as a missing file would, and a path through a
    // directory link answers 3. The checks below make sure that the target outside was not
    // written.
    EXPECT_EQ(code_of(set_attributes("SECRET.TXT", 0x21)), 2);
    EXPECT_EQ(code_of(set_attributes("ESCAPE\\SECRET.TXT", 0x21)), 3);
    EXPECT_FALSE(dosattrib_of(outside + "/secret.txt"));
    EXPECT_EQ(file_mode(outside + "/secret.txt"), 0644u);
}

TEST_F(DosFiles, BuiltInDriveIsTheHostRootWithTheHostCurrentDirectory) {
    make_directory(at("here"));
    make_file(at("here/one.txt"));
    make_file(at("two.txt"));
    char previous[PATH_MAX];
    // The working directory belongs to the whole test process, so it is remembered here and
    // restored before the results are compared.
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(at("here").c_str()), 0);
    boot("{}");
    // The machine is booted directly here, so the transfer area has to be set by hand before
    // found() can read from it.
    CpuRegisters r;
    r.ds = data_segment;
    r.dx = transfer_area;
    machine().file_services().set_disk_transfer_area(r);
    const Listing here = list("*.TXT");
    const Listing parent = list("..\\*.TXT");
    // The specification is an absolute host path placed behind the drive letter, with symbolic
    // links resolved first.
    char real_root[PATH_MAX];
    ASSERT_TRUE(realpath(root.c_str(), real_root));
    const Listing absolute = list("C:" + std::string(real_root) + "/*.TXT");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(here.names, Names{"ONE.TXT"});
    EXPECT_EQ(parent.names, Names{"TWO.TXT"});
    EXPECT_EQ(absolute.names, Names{"TWO.TXT"});
}

TEST_F(DosFiles, SearchGoesOnOverTheDirectoryAsItWasAtFindFirst) {
    for (const char* name : {"a", "b", "c"}) make_file(at(name));
    boot_on_drive();
    ASSERT_TRUE(find_first("*").ok());
    EXPECT_EQ(found().name, "A");
    make_file(at("aa"));                                // new entries do not join the search
    ASSERT_TRUE(set_attributes("B", 0x23).ok());        // nor do changes disturb it
    unlink(at("c").c_str());                            // a file gone meanwhile is skipped
    ASSERT_TRUE(find_next().ok());
    EXPECT_EQ(found().name, "B");
    // The list of names is fixed at find_first, but the attributes are read when the file is
    // reached: B shows the 0x23 set after the search began.
    EXPECT_EQ(found().attributes, 0x23);
    EXPECT_EQ(code_of(find_next()), 18);
    // A fresh search sees the directory as it is now.
    EXPECT_EQ(list("*").names, (Names{"A", "AA", "B"}));
    // Two areas, two searches.
    ASSERT_TRUE(find_first("A*").ok());
    CpuRegisters other;
    other.ds = data_segment;
    other.dx = 0x1100;
    machine().file_services().set_disk_transfer_area(other);
    ASSERT_TRUE(find_first("B").ok());
    other.dx = transfer_area;
    machine().file_services().set_disk_transfer_area(other);
    // The search belongs to the transfer area. Had the search for B replaced the one for A*, this
    // call would end with 18 instead of finding AA.
    ASSERT_TRUE(find_next().ok());
    EXPECT_EQ(found().name, "AA");
}

TEST_F(DosFiles, AttributeStorageAfterEachChange) {
    make_file(at("f.txt"), 10, 0644);
    boot_on_drive();
    const std::string file = at("f.txt");
    // The steps build on one another, since the file is not made anew. From 0x22 to 0x27 the write
    // bits go, at 0x05 they stay away because read-only is still set, and at 0x00 they return.
    const struct {
        uint16_t cx;
        mode_t mode;
        const char* stored;
    } steps[] = {
        {0x21, 0444, "0x21"},  // read-only: no write bit for anyone
        {0x20, 0644, "0x20"},  // write bits back as the read bits and mask allow
        {0x22, 0644, "0x22"},
        {0x27, 0444, "0x27"},
        {0x05, 0444, "0x5"},
        {0x00, 0644, "0x0"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(set_attributes("F.TXT", s.cx).ok()) << s.cx;
        EXPECT_EQ(file_mode(file), s.mode) << s.cx;
        // Even 0 is stored rather than dropping the value: a file without one shows as archive,
        // 20h, so the cleared bit would come back.
        EXPECT_EQ(dosattrib_of(file), s.stored) << s.cx;
        ASSERT_TRUE(find_first("F.TXT").ok());
        EXPECT_EQ(found().attributes, s.cx);
    }
}

TEST_F(DosFiles, ModeBitsBeyondWriteStayAsTheyWere) {
    const struct {
        // Clearing read-only gives write permission where there is read permission and the
        // creation mask allows it. From 01555 that is the owner alone, so 01777 comes back as
        // 01755; set-user-ID and sticky bits pass through untouched.
        mode_t before, read_only, cleared;
    } cases[] = {
        {0755, 0555, 0755}, {04755, 04555, 04755}, {0640, 0440, 0640}, {0600, 0400, 0600},
        {0604, 0404, 0604}, {01777, 01555, 01755},  // the creation mask keeps others from writing
    };
    boot_on_drive();
    for (const auto& c : cases) {
        make_file(at("m"), 0, c.before);
        boot_on_drive();
        ASSERT_TRUE(set_attributes("M", 0x21).ok());
        EXPECT_EQ(file_mode(at("m")), c.read_only) << std::oct << c.before;
        ASSERT_TRUE(set_attributes("M", 0x20).ok());
        EXPECT_EQ(file_mode(at("m")), c.cleared) << std::oct << c.before;
        // The calls above stored an attribute value, so the file is removed for the next case to
        // begin without one.
        unlink(at("m").c_str());
    }
    // A file without any read bit: the superuser makes it writable for its
    // owner; the owner, who may not read its extended attribute, is refused
    // and nothing changes.
    make_file(at("n"), 0, 0000);
    boot_on_drive();
    if (geteuid() == 0) {
        ASSERT_TRUE(set_attributes("N", 0x20).ok());
        EXPECT_EQ(file_mode(at("n")), 0200u);
    } else {
        EXPECT_EQ(code_of(set_attributes("N", 0x20)), 5);
        EXPECT_EQ(file_mode(at("n")), 0000u);
    }
}

TEST_F(DosFiles, WhatTheAttributeByteShows) {
    const struct {
        const char* name;
        mode_t mode;
        std::optional<std::string> stored;
        uint8_t shown;
    } cases[] = {
        {"plain", 0644, std::nullopt, 0x20},
        {"ro", 0444, std::nullopt, 0x21},
        // Writable by someone: not read-only, whoever that is.
        {"groupw", 0464, std::nullopt, 0x20},
        {"otherw", 0446, std::nullopt, 0x20},
        {"groupwx", 0464, "0x20", 0x20},
        {".dot", 0644, std::nullopt, 0x22},
        {"xattr", 0644, "0x2", 0x02},
        {"xro", 0644, "0x21", 0x21},
        {"moderead", 0444, "0x20", 0x21},
        {"withnul", 0644, std::string("0x24\0", 5), 0x24},
        {"extra", 0644, "0x60", 0x20},  // 40h is DOS's own: never shown
        {"high", 0644, "0x2022", 0x22},
        {"garbage", 0644, "junk", 0x20},  // not understood: as without it
        {"dirbit", 0644, "0x30", 0x20},
    };
    for (const auto& c : cases) {
        make_file(at(c.name), 0, c.mode);
        if (c.stored) set_dosattrib(at(c.name), *c.stored);
    }
    boot_on_drive();
    for (const auto& c : cases) {
        put_text(c.name);
        CpuRegisters r = pointing_at_text(0x4300, 0);
        ASSERT_TRUE(machine().file_services().file_attributes(r).ok()) << c.name;
        EXPECT_EQ(r.cx, c.shown) << c.name;
    }
}

TEST_F(DosFiles, ChangesKeepWhatTheyDoNotConcern) {
    make_file(at("high"));
    set_dosattrib(at("high"), "0x2020");
    make_file(at("packed"));
    set_dosattrib(at("packed"), "0xa20");  // sparse and compressed, as Windows marks them
    make_file(at("extra"));
    set_dosattrib(at("extra"), "0x60");
    make_file(at("xro"), 0, 0644);
    set_dosattrib(at("xro"), "0x21");
    make_directory(at("dir"));
    boot_on_drive();
    ASSERT_TRUE(set_attributes("HIGH", 0x21).ok());
    EXPECT_EQ(dosattrib_of(at("high")), "0x2021");   // bits above the byte stay
    ASSERT_TRUE(set_attributes("PACKED", 0x23).ok());
    EXPECT_EQ(dosattrib_of(at("packed")), "0xa23");  // and are written back in small letters
    ASSERT_TRUE(set_attributes("EXTRA", 0x20).ok());
    EXPECT_EQ(dosattrib_of(at("extra")), "0x20");    // none of the four changed, but 40h is dropped
    ASSERT_TRUE(set_attributes("EXTRA", 0x22).ok());
    EXPECT_EQ(dosattrib_of(at("extra")), "0x22");    // and a change of one of the four
    ASSERT_TRUE(set_attributes("XRO", 0x23).ok());
    EXPECT_EQ(file_mode(at("xro")), 0444u);          // read-only held: the mode follows the record
    EXPECT_EQ(dosattrib_of(at("xro")), "0x23");
    ASSERT_TRUE(set_attributes("XRO", 0x20).ok());
    EXPECT_EQ(file_mode(at("xro")), 0644u);
    EXPECT_EQ(dosattrib_of(at("xro")), "0x20");
    set_dosattrib(at("xro"), "0x21");                 // as a run cut short leaves it
    ASSERT_TRUE(set_attributes("XRO", 0x21).ok());    // the same request mends it
    EXPECT_EQ(file_mode(at("xro")), 0444u);
    EXPECT_EQ(dosattrib_of(at("xro")), "0x21");
    ASSERT_TRUE(set_attributes("DIR", 0x03).ok());
    EXPECT_EQ(dosattrib_of(at("dir")), "0x13");
    EXPECT_EQ(file_mode(at("dir")), 0755u);          // a directory's write bits are not DOS's
}

// A change touches only the attributes it changes: read-only, which lives
// in the mode and the record alike, follows the call when the call
// changes it or holds it on a file whose mode may still be written (the
// record alone says read-only: Samba's map readonly = no, or a run cut
// short), and a call that changes nothing else leaves mode and record as
// they are. Each case is searched first and then set, as a program does.
TEST_F(DosFiles, ReadOnlyFollowsACallThatChangesOrHoldsIt) {
    const struct {
        const char* name;
        mode_t mode;
        const char* record;  // empty: none
        uint16_t cx;
        mode_t mode_after;
        const char* record_after;
    } cases[] = {
        {"record_only_read_only_hidden", 0644, "0x21", 0x23, 0444, "0x23"},  // Samba's map readonly = no
        {"mode_only_read_only_archive_cleared", 0444, "", 0x01, 0444, "0x1"},
        {"mode_only_read_only_with_record_archive_cleared", 0444, "0x20", 0x01, 0444, "0x0"},
        {"mode_only_read_only_with_record_hidden", 0444, "0x20", 0x23, 0444, "0x22"},
        {"record_only_read_only_set_again", 0644, "0x21", 0x21, 0444, "0x21"},  // /R+ or /A+ over Samba's
        {"record_only_read_only_cleared", 0644, "0x21", 0x20, 0644, "0x20"},
        {"mode_only_read_only_cleared", 0444, "0x20", 0x20, 0644, "0x20"},
        {"read_only_set", 0644, "0x20", 0x21, 0444, "0x21"},
    };
    // Files C0, C1, ... in the order of the cases.
    const auto file_of = [&](const auto& c) { return "c" + std::to_string(&c - cases); };
    for (const auto& c : cases) {
        make_file(at(file_of(c)), 0, c.mode);
        if (*c.record) set_dosattrib(at(file_of(c)), c.record);
    }
    boot_on_drive();
    for (const auto& c : cases) {
        ASSERT_TRUE(find_first(file_of(c)).ok()) << c.name;
        ASSERT_TRUE(set_attributes(file_of(c), c.cx).ok()) << c.name;
        EXPECT_EQ(file_mode(at(file_of(c))), c.mode_after) << c.name;
        EXPECT_EQ(dosattrib_of(at(file_of(c))), c.record_after) << c.name;
    }
}

// Between the search and the change another program changes the record
// of a file last changed long before: the change goes onto the record as
// it is now, whatever the search read.
TEST_F(DosFiles, RecordChangedAfterTheSearchIsReadAgain) {
    make_file(at("f.txt"));
    set_dosattrib(at("f.txt"), "0x20");
    usleep(200000);  // last changed well before the search
    boot_on_drive();
    ASSERT_TRUE(find_first("F.TXT").ok());
    ASSERT_EQ(found().attributes, 0x20);
    set_dosattrib(at("f.txt"), "0x24");  // system, set meanwhile
    ASSERT_TRUE(set_attributes("F.TXT", 0x22).ok());
    // After a search that showed 0x20, CX = 0x22 means "add hidden" and nothing else. Put onto the
    // new 0x24 this gives 0x26. Measured against the new value instead, the call would have
    // cleared system.
    EXPECT_EQ(dosattrib_of(at("f.txt")), "0x26");
}

TEST_F(DosFiles, ACallThatChangesNothingWritesNothing) {
    make_file(at("plain"));
    make_file(at("ro"), 0, 0444);
    make_file(at("stored"));
    set_dosattrib(at("stored"), "0x22");
    boot_on_drive();
    const struct {
        const char* name;
        uint16_t cx;
    } cases[] = {{"plain", 0x20}, {"ro", 0x21}, {"stored", 0x22}};
    for (const auto& c : cases) {
        // Setting a mode or an extended attribute moves the change time even if the value is the
        // same, so it reveals a needless write. The pause below makes such a move visible.
        const long long before = change_time_of(at(c.name));
        const auto stored = dosattrib_of(at(c.name));
        usleep(20000);
        ASSERT_TRUE(set_attributes(c.name, c.cx).ok()) << c.name;
        EXPECT_EQ(change_time_of(at(c.name)), before) << c.name;
        EXPECT_EQ(dosattrib_of(at(c.name)), stored) << c.name;
    }
}

TEST_F(DosFiles, SambaBinaryValueIsUpdatedInPlace) {
    // Version 3 as Samba writes it: "0x20", version twice, valid flags,
    // attribute word, EA size, sizes and times.
    std::string record("0x20\0\0\x03\x00\x03\x00\x00\x00\x11\x00\x00\x00\x20\x00\x00\x00", 20);
    // Every filler byte is different, so a field that was lost, moved or rewritten would show up
    // in the comparison.
    for (int i = 0; i < 36; ++i) record += char(0x40 + i);
    make_file(at("samba"));
    set_dosattrib(at("samba"), record);
    boot_on_drive();
    ASSERT_TRUE(set_attributes("SAMBA", 0x23).ok());
    std::string expected = record;
    // The attributes stand in the record twice and both copies must follow: the last digit of the
    // text, and the low byte of the little-endian word at offset 16. Nothing else changes,
    // including the length.
    expected[3] = '3';
    expected[16] = 0x23;
    EXPECT_EQ(dosattrib_of(at("samba")), expected);
    EXPECT_EQ(file_mode(at("samba")), 0444u);
}

TEST_F(DosFiles, ValueThatCannotBeParsedIsNeverOverwritten) {
    make_file(at("odd"));
    set_dosattrib(at("odd"), "something else");
    boot_on_drive();
    EXPECT_EQ(code_of(set_attributes("ODD", 0x21)), 5);
    EXPECT_EQ(code_of(set_attributes("ODD", 0x22)), 5);
    EXPECT_EQ(dosattrib_of(at("odd")), "something else");
    // Setting read-only needs the mode changed as well. It is still 0644, so the refusal left no
    // half-made change behind.
    EXPECT_EQ(file_mode(at("odd")), 0644u);
    // A value that is not understood shows as 0x20, the same as none, which makes this call one
    // without any change.
    EXPECT_TRUE(set_attributes("ODD", 0x20).ok());  // nothing to change: nothing written
}

TEST_F(DosFiles, ImmutableFileIsLeftExactlyAsItWas) {
    make_file(at("fixed"), 5);
    set_dosattrib(at("fixed"), "0x20");
    ASSERT_NO_FATAL_FAILURE(make_immutable(at("fixed")));
    if (IsSkipped()) return;
    boot_on_drive();
    // The three values cover a change of mode and stored value together, one of the stored value
    // alone by adding a bit, and one by removing a bit.
    for (const uint16_t cx : {0x21, 0x22, 0x00}) {
        EXPECT_EQ(code_of(set_attributes("FIXED", cx)), 5) << cx;
        EXPECT_EQ(file_mode(at("fixed")), 0644u);
        EXPECT_EQ(dosattrib_of(at("fixed")), "0x20");
    }
    make_file(at("fixedro"), 0, 0444);
    ASSERT_NO_FATAL_FAILURE(make_immutable(at("fixedro")));
    if (IsSkipped()) return;
    boot_on_drive();
    EXPECT_EQ(code_of(set_attributes("FIXEDRO", 0x20)), 5);
    EXPECT_EQ(file_mode(at("fixedro")), 0444u);
    // The failed call must not leave a newly made value on a file that had none.
    EXPECT_FALSE(dosattrib_of(at("fixedro")));
}

TEST_F(DosFiles, SetAttributesErrorCodes) {
    make_file(at("f.txt"));
    make_directory(at("sub"));
    make_file(at("sub/g.txt"));
    // The fault setting makes a change to g.txt fail with code 19, which has to reach the caller
    // unchanged and leave the file as it was.
    boot_on_drive({{"faults", {{"set_attributes", {{"g.txt", 19}}}}}});
    // Subfunction 2 is neither get nor set and is answered with 1. The registers hold just the
    // address of the text, so the path may be written after they are prepared.
    CpuRegisters r = pointing_at_text(0x4302, 0x20);
    put_text("F.TXT");
    EXPECT_EQ(code_of(machine().file_services().file_attributes(r)), 1);
    const struct {
        const char* path;
        uint16_t cx;
        // 2 stands for a file not found, which includes a path with wildcards, 3 for an unknown
        // directory or drive, and 5 for attributes that may not be set: 08h, 10h, 40h or anything
        // above the byte.
        uint16_t code;
    } cases[] = {
        {"MISSING.TXT", 0x20, 2}, {"NODIR\\F.TXT", 0x20, 3}, {"F*.TXT", 0x20, 2},  {"F.TXT", 0x10, 5},
        {"F.TXT", 0x40, 5},       {"F.TXT", 0x08, 5},        {"F.TXT", 0x121, 5},  {"SUB\\G.TXT", 0x21, 19},
        {"Z:F.TXT", 0x20, 3},     {"F.TXT", 0x27, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(code_of(set_attributes(c.path, c.cx)), c.code) << c.path << " " << c.cx;
    EXPECT_FALSE(dosattrib_of(at("sub/g.txt")));
    EXPECT_EQ(file_mode(at("sub/g.txt")), 0644u);
    EXPECT_EQ(dosattrib_of(at("f.txt")), "0x27");
}

TEST_F(DosFiles, ThroughInterruptCarryAndAx) {
    make_file(at("f.txt"));
    boot_on_drive();
    put_text("*.zip");
    CpuRegisters r = pointing_at_text(0x4E00, 0x27);
    // Carry starts out opposite to the expected result, clear before a failure and set before a
    // success, so a handler that left the flag alone would be caught.
    r.flags = 0;
    machine().interrupts().raise(0x21, r);
    EXPECT_TRUE(r.carry_set());
    EXPECT_EQ(r.ax, 18);
    put_text("*.txt");
    r = pointing_at_text(0x4E00, 0x27);
    r.flags = 1;
    machine().interrupts().raise(0x21, r);
    EXPECT_FALSE(r.carry_set());
    EXPECT_EQ(r.ax, 0);
    r = pointing_at_text(0x4301, 0x21);
    put_text("f.txt");
    r.flags = 1;
    machine().interrupts().raise(0x21, r);
    EXPECT_FALSE(r.carry_set());
    EXPECT_EQ(r.ax, 0);
    r = CpuRegisters();
    // The search for *.txt is still the current one after the attribute change. Its single match
    // was already given, so going on ends with 18.
    r.ax = 0x4F00;
    machine().interrupts().raise(0x21, r);
    EXPECT_TRUE(r.carry_set());
    EXPECT_EQ(r.ax, 18);
}
