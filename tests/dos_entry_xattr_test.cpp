// A search reads each entry's user.DOSATTRIB through its directory's
// handle with getxattrat (Linux 6.13 on). Where the kernel has no such
// call, or a sandbox refuses it, the search shows the same attributes.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/refused_call.hpp"

using namespace q7test;

namespace {

// getxattrat's number in the common system call table.
constexpr unsigned getxattrat_number = 464;

struct Refusal {
    const char* name;
    int error;  // what the call answers instead
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// From now on this process's getxattrat fails with `error`.
bool refuse_getxattrat(int error) { return refuse_system_call(getxattrat_number, error); }

class EntryXattrRefused : public DosDrive, public testing::WithParamInterface<Refusal> {
protected:
    // "NAME=attribute byte" of every file a search for *.* finds.
    std::string searched() {
        std::string seen;
        for (uint16_t code = call_dos(0x4E00, 0x27, "*.*"); code == 0; code = call_dos(0x4F00, 0, "")) {
            char attribute[8];
            std::snprintf(attribute, sizeof attribute, "%02X", memory().read_byte(data_segment, uint16_t(transfer_area + 21)));
            seen += found_name() + "=" + attribute + " ";
        }
        return seen;
    }
};

}  // namespace

TEST_P(EntryXattrRefused, SearchShowsTheStoredAttributesAllTheSame) {
    make_file(at("hidden.txt"));
    set_dosattrib(at("hidden.txt"), "0x22");
    make_file(at("system.txt"));
    set_dosattrib(at("system.txt"), "0x4");
    make_file(at("plain.txt"));  // no value: archive
    const std::string expected = "HIDDEN.TXT=22 PLAIN.TXT=20 SYSTEM.TXT=04 ";

    // In a process of its own, whose getxattrat is refused from power-on.
    EXPECT_EXIT(
        {
            if (!refuse_getxattrat(GetParam().error)) {
                std::fprintf(stderr, "no seccomp filter here");
                std::_Exit(2);
            }
            char before[PATH_MAX];
            char after[PATH_MAX];
            if (!getcwd(before, sizeof before)) std::_Exit(3);
            boot_on_drive();
            std::fprintf(stderr, "[%s]", searched().c_str());
            // The working directory is the shell's again once a search is over.
            if (!getcwd(after, sizeof after) || std::string(after) != before) std::_Exit(4);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

INSTANTIATE_TEST_SUITE_P(Kernels, EntryXattrRefused,
                         testing::Values(Refusal{"older_kernel_without_the_call", ENOSYS},
                                         Refusal{"sandbox_refusing_unknown_calls", EPERM}),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

namespace {

// How a run ends while a search is still inside a directory of drive C:.
// (The process's own end takes the same way as the program's; here it
// would take the test's temporary directories with it.)
struct SearchLeftOpen {
    const char* name;
    pc::RunEnding ending;
    bool program_ends;  // the program ends itself; else the machine is torn down
};

void PrintTo(const SearchLeftOpen& c, std::ostream* out) { *out << c.name; }

class SnapshotBesideTheStart : public DosDrive, public testing::WithParamInterface<SearchLeftOpen> {};

}  // namespace

// A snapshot named relative to where the user started lands there, even
// where a search left unfinished stands in a drive's directory.
TEST_P(SnapshotBesideTheStart, WhileASearchStandsInADrive) {
    const SearchLeftOpen& c = GetParam();
    make_file(at("one.txt"));
    make_file(at("two.txt"));
    const std::string start = make_temp_directory();
    EXPECT_EXIT(
        {
            if (!refuse_getxattrat(ENOSYS)) {
                std::fprintf(stderr, "no seccomp filter here");
                std::_Exit(2);
            }
            if (chdir(start.c_str()) != 0) std::_Exit(3);
            boot_on_drive({{"screen", {{"snapshot", "screen.json"}}}}, {.ending = c.ending});
            if (call_dos(0x4E00, 0x27, "*.*") != 0) std::_Exit(4);
            if (!c.program_ends) {
                TearDown();
                std::_Exit(0);
            }
            try {
                machine().end_program(0, {});
            } catch (const pc::ProgramEnd&) {
                std::_Exit(0);
            }
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(access((start + "/screen.json").c_str(), F_OK), 0) << "no snapshot where the run started";
    EXPECT_NE(access(at("screen.json").c_str(), F_OK), 0) << "the snapshot went into the drive";
}

INSTANTIATE_TEST_SUITE_P(Ends, SnapshotBesideTheStart,
                         testing::Values(SearchLeftOpen{"program_ends", pc::RunEnding::Unwind, true},
                                         SearchLeftOpen{"machine_torn_down", pc::RunEnding::Unwind, false}),
                         [](const testing::TestParamInfo<SearchLeftOpen>& info) { return std::string(info.param.name); });
