// A name put to another object between the search that looked at it and
// the change: another regular file, the same name made anew, a FIFO, a
// device, a link. The change refuses it with access denied (the program's
// "Attribute can not be changed") and touches nothing, on a mapped drive
// and on the built-in one, and never opens what is there now: an inotify
// watch on it sees no open.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/interrupts.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"

using namespace q7test;

namespace {

enum class DriveKind { Mapped, BuiltIn };

struct Swap {
    const char* name;
    DriveKind drive;
    const char* searched;  // what the search looked at last: F.TXT, or another file
    void (*put_in_place)(const std::string& root);  // of root/f.txt
    uint16_t code;     // what the change answers
    bool needs_root;   // mknod
};

void PrintTo(const Swap& swap, std::ostream* out) { *out << swap.name; }

void another_file_renamed_over(const std::string& root) {
    make_file(root + "/other", 4);
    rename((root + "/other").c_str(), (root + "/f.txt").c_str());
}
void same_name_made_anew(const std::string& root) {
    unlink((root + "/f.txt").c_str());
    make_file(root + "/f.txt", 4);  // often on the inode number just freed
}
void fifo(const std::string& root) {
    unlink((root + "/f.txt").c_str());
    mkfifo((root + "/f.txt").c_str(), 0644);
}
void link_to_a_fifo(const std::string& root) {
    mkfifo((root + "/fifo").c_str(), 0644);
    unlink((root + "/f.txt").c_str());
    if (symlink("fifo", (root + "/f.txt").c_str()) != 0) throw std::runtime_error("cannot link");
}
void device(const std::string& root) {
    unlink((root + "/f.txt").c_str());
    mknod((root + "/f.txt").c_str(), S_IFCHR | 0644, makedev(1, 3));  // as /dev/null
}
// The listed file itself, moved aside, and a link in its place.
void link_to_the_file_itself(const std::string& root) {
    rename((root + "/f.txt").c_str(), (root + "/moved").c_str());
    if (symlink("moved", (root + "/f.txt").c_str()) != 0) throw std::runtime_error("cannot link");
}

class FaultSwappedName : public DosDrive, public testing::WithParamInterface<Swap> {
protected:
    void TearDown() override {
        if (previous_directory_[0]) {
            EXPECT_EQ(chdir(previous_directory_), 0);
        }
        DosDrive::TearDown();
    }

    void boot_on(DriveKind drive) {
        if (drive == DriveKind::Mapped) {
            boot_on_drive();
            return;
        }
        // The built-in C: is the host's root, with the shell's directory.
        ASSERT_TRUE(getcwd(previous_directory_, sizeof previous_directory_));
        ASSERT_EQ(chdir(root.c_str()), 0);
        boot("{}");
        pc::CpuRegisters r;
        r.ax = 0x1A00;
        r.ds = data_segment;
        r.dx = transfer_area;
        machine().interrupts().raise(0x21, r);
    }

    char previous_directory_[PATH_MAX] = "";
};

}  // namespace

TEST_P(FaultSwappedName, ChangeRefusesWhatIsThereNowAndTouchesNothing) {
    const Swap& c = GetParam();
    if (c.needs_root && geteuid() != 0) GTEST_SKIP() << "making a device node needs the superuser";
    make_file(at("a.txt"), 4);
    make_file(at("f.txt"), 4);
    ASSERT_NO_FATAL_FAILURE(boot_on(c.drive));
    ASSERT_EQ(call_dos(0x4E00, 0x27, c.searched), 0);
    ASSERT_EQ(found_name(), c.searched);

    c.put_in_place(root);
    const auto before = directory_states(root);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, at("f.txt").c_str(), IN_OPEN), 0);

    EXPECT_EQ(call_dos(0x4301, 0x23, "F.TXT"), c.code);
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    const ssize_t opened = read(watch, event, sizeof event);
    close(watch);
    if (c.code != 0) {
        EXPECT_LT(opened, 0) << "what stands at the name was opened";
        EXPECT_EQ(directory_states(root), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultSwappedName,
    testing::Values(Swap{"mapped_another_file_renamed_over", DriveKind::Mapped, "F.TXT", another_file_renamed_over, 5},
                    Swap{"built_in_another_file_renamed_over", DriveKind::BuiltIn, "F.TXT", another_file_renamed_over, 5},
                    Swap{"mapped_same_name_made_anew", DriveKind::Mapped, "F.TXT", same_name_made_anew, 5},
                    Swap{"built_in_same_name_made_anew", DriveKind::BuiltIn, "F.TXT", same_name_made_anew, 5},
                    Swap{"mapped_fifo", DriveKind::Mapped, "F.TXT", fifo, 5},
                    Swap{"built_in_fifo", DriveKind::BuiltIn, "F.TXT", fifo, 5},
                    Swap{"mapped_link_to_a_fifo", DriveKind::Mapped, "F.TXT", link_to_a_fifo, 5},
                    Swap{"built_in_link_to_a_fifo", DriveKind::BuiltIn, "F.TXT", link_to_a_fifo, 5},
                    // Named after a search that showed another file: no
                    // look to compare with, only the kind of file.
                    Swap{"mapped_fifo_not_the_file_shown", DriveKind::Mapped, "A.TXT", fifo, 5},
                    Swap{"built_in_device_not_the_file_shown", DriveKind::BuiltIn, "A.TXT", device, 5, true},
                    Swap{"mapped_device", DriveKind::Mapped, "F.TXT", device, 5, true},
                    Swap{"built_in_device", DriveKind::BuiltIn, "F.TXT", device, 5, true},
                    // A mapped drive follows no last link the search did
                    // not see; the built-in one resolves links as Linux
                    // does and so reaches the very file the search saw.
                    Swap{"mapped_link_to_the_file_itself", DriveKind::Mapped, "F.TXT", link_to_the_file_itself, 5},
                    Swap{"built_in_link_to_the_file_itself", DriveKind::BuiltIn, "F.TXT", link_to_the_file_itself, 0}),
    [](const testing::TestParamInfo<Swap>& info) { return std::string(info.param.name); });
