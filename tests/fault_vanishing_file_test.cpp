// A file that disappears or is renamed between the search that found it
// and the change of its attributes: DOS answers file not found (2) and no
// other file is touched, also where the short names of the directory
// would come out differently if it were read afresh.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/dos_drive.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"

using pc::CpuRegisters;
using namespace q7test;

namespace {

class FaultVanishingFile : public DosDrive {
protected:
    std::map<std::string, FileState> states(const std::vector<std::string>& names) const {
        std::map<std::string, FileState> all;
        for (const auto& name : names) {
            if (access(at(name).c_str(), F_OK) != 0) continue;
            all[name] = state_of(at(name));
        }
        return all;
    }
};

}  // namespace

TEST_F(FaultVanishingFile, ChangeAfterTheFileWentAnswersFileNotFound) {
    const struct {
        const char* what;
        std::vector<std::string> files;      // in the directory at the search
        std::string found;                   // the name the search gives first
        std::string gone;                    // removed or renamed after it
        std::string renamed_to;              // empty: removed
    } cases[] = {
        {"removed", {"gone.txt", "stay.txt"}, "GONE.TXT", "gone.txt", ""},
        {"renamed", {"moved.txt", "stay.txt"}, "MOVED.TXT", "moved.txt", "other.txt"},
        {"alias of a removed file", {"Long Name One.txt", "Long Name Two.txt"}, "LONGNA~1.TXT", "Long Name One.txt", ""},
        {"alias of a renamed file", {"Long Name One.txt", "Long Name Two.txt"}, "LONGNA~1.TXT", "Long Name One.txt",
         "Long Name Zed.txt"},
        {"plain name with a twin in other case", {"B.TXT", "b.txt"}, "B.TXT", "B.TXT", ""},
    };
    for (const auto& c : cases) {
        root = make_temp_directory();
        std::vector<std::string> everything = c.files;
        if (!c.renamed_to.empty()) everything.push_back(c.renamed_to);
        for (const auto& name : c.files) make_file(at(name), 4);
        boot_on_drive();

        ASSERT_EQ(call_dos(0x4E00, 0x27, "*.TXT"), 0) << c.what;
        ASSERT_EQ(found_name(), c.found) << c.what;
        if (c.renamed_to.empty()) ASSERT_EQ(unlink(at(c.gone).c_str()), 0);
        else ASSERT_EQ(rename(at(c.gone).c_str(), at(c.renamed_to).c_str()), 0);
        const auto before = states(everything);

        EXPECT_EQ(call_dos(0x4301, 0x27, c.found), 2) << c.what;
        EXPECT_EQ(states(everything), before) << c.what << ": another file was touched";

        // The search itself goes on over the directory as it was.
        EXPECT_EQ(call_dos(0x4F00, 0, ""), 0) << c.what;
    }
}

TEST_F(FaultVanishingFile, ShortNamesSeenInARunKeepNamingTheSameFiles) {
    for (const char* name : {"Long Name One.txt", "Long Name Two.txt", "Long Name Three.txt"}) make_file(at(name));
    boot_on_drive();
    ASSERT_EQ(call_dos(0x4E00, 0x27, "*.TXT"), 0);
    ASSERT_EQ(found_name(), "LONGNA~1.TXT");  // "One"; "Three" is ~2, "Two" ~3
    ASSERT_EQ(unlink(at("Long Name One.txt").c_str()), 0);
    make_file(at("Long Name Aaa.txt"));  // a newcomer gets a name nobody had

    EXPECT_EQ(call_dos(0x4301, 0x21, "LONGNA~3.TXT"), 0);
    EXPECT_EQ(file_mode(at("Long Name Two.txt")), 0444u);
    EXPECT_EQ(call_dos(0x4301, 0x22, "LONGNA~2.TXT"), 0);
    EXPECT_EQ(dosattrib_of(at("Long Name Three.txt")), "0x22");
    EXPECT_EQ(call_dos(0x4301, 0x20, "LONGNA~1.TXT"), 2);
    EXPECT_FALSE(dosattrib_of(at("Long Name Aaa.txt")));
    ASSERT_EQ(call_dos(0x4E00, 0x27, "LONGNA~4.TXT"), 0);
    EXPECT_EQ(call_dos(0x4301, 0x24, "LONGNA~4.TXT"), 0);
    EXPECT_EQ(dosattrib_of(at("Long Name Aaa.txt")), "0x24");
}
