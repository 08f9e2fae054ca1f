// A filesystem without user extended attributes (ramfs, mounted for the
// test): read-only still works through the mode; a hidden, system or
// archive change answers access denied (5) and changes nothing.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using pc::CpuRegisters;
using namespace q7test;

namespace {

class FaultNoUserXattr : public DosDrive {
protected:
    void SetUp() override {
        DosDrive::SetUp();
        if (mount("q7ramfs", root.c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
            Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << "cannot mount a ramfs here (" << std::strerror(errno)
                         << "): needs root and a kernel with ramfs";
        mounted = true;
        make_file(at("probe"));
        const bool has_xattrs = setxattr(at("probe").c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
        unlink(at("probe").c_str());
        if (has_xattrs) GTEST_SKIP() << "this kernel's ramfs keeps user extended attributes";
    }

    void TearDown() override {
        DosDrive::TearDown();
        if (mounted) umount2(root.c_str(), MNT_DETACH);
    }

    // Set attributes through the interrupt: 0 or the code in AX.
    uint16_t set_attributes(const std::string& name, uint16_t cx) { return call_dos(0x4301, cx, name); }

    bool mounted = false;
};

}  // namespace

TEST_F(FaultNoUserXattr, ReadOnlyWorksThroughTheModeAndNothingElseChanges) {
    make_file(at("plain.txt"), 3, 0644);
    make_file(at("locked.txt"), 3, 0444);
    make_file(at(".hidden"), 3, 0644);
    boot_on_drive();

    const struct {
        const char* name;
        uint16_t cx;
        uint16_t code;
        mode_t mode_after;
    } cases[] = {
        {"PLAIN.TXT", 0x20, 0, 0644},   // as it is: nothing to write
        {"PLAIN.TXT", 0x22, 5, 0644},   // hidden
        {"PLAIN.TXT", 0x24, 5, 0644},   // system
        {"PLAIN.TXT", 0x00, 5, 0644},   // archive cleared
        {"PLAIN.TXT", 0x23, 5, 0644},   // read-only with hidden: not even read-only
        {"PLAIN.TXT", 0x21, 0, 0444},   // read-only alone
        {"PLAIN.TXT", 0x21, 0, 0444},
        {"PLAIN.TXT", 0x20, 0, 0644},   // and back
        {"LOCKED.TXT", 0x25, 5, 0444},  // read-only kept, system added
        {"LOCKED.TXT", 0x22, 5, 0444},  // read-only cleared with hidden: the mode is put back
        {"LOCKED.TXT", 0x20, 0, 0644},
        {"HIDDEN~1", 0x20, 5, 0644},    // hidden by its dot: no attribute can unhide it
        {"HIDDEN~1", 0x23, 0, 0444},    // hidden by its dot, read-only by the mode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set_attributes(c.name, c.cx), c.code) << c.name << " " << c.cx;
        for (const char* name : {"plain.txt", "locked.txt", ".hidden"}) EXPECT_FALSE(dosattrib_of(at(name))) << name;
        const std::string host = std::string(c.name) == "PLAIN.TXT" ? "plain.txt"
                                 : std::string(c.name) == "LOCKED.TXT" ? "locked.txt"
                                                                       : ".hidden";
        EXPECT_EQ(file_mode(at(host)), c.mode_after) << c.name << " " << c.cx;
    }
}

TEST_F(FaultNoUserXattr, AtrsetReportsTheFileItCannotChange) {
    for (const char* name : {"a.txt", "b.txt"}) make_file(at(name), 1, 0644);
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();

    const ProgramRun read_only = run_program("atrset", {"*.txt", "/R+"}, {description});
    EXPECT_EQ(read_only.exit_code, 0);
    EXPECT_NE(read_only.output.find("B.TXT          1            A             RA\r\n"), std::string::npos)
        << read_only.output;
    for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(file_mode(at(name)), 0444u) << name;

    const long long a_changed = change_time_of(at("a.txt")), b_changed = change_time_of(at("b.txt"));
    const ProgramRun hidden = run_program("atrset", {"*.txt", "/H+"}, {description});
    EXPECT_EQ(hidden.exit_code, 0);
    EXPECT_NE(hidden.output.find("A.TXT          1            RA\r\nAttribute can not be changed\r\n\r\n"),
              std::string::npos)
        << hidden.output;
    EXPECT_EQ(hidden.output.find("B.TXT"), std::string::npos);
    for (const char* name : {"a.txt", "b.txt"}) {
        EXPECT_EQ(file_mode(at(name)), 0444u) << name;
        EXPECT_FALSE(dosattrib_of(at(name))) << name;
    }
    EXPECT_EQ(change_time_of(at("a.txt")), a_changed);
    EXPECT_EQ(change_time_of(at("b.txt")), b_changed);
}
