// Host file names DOS cannot hold as they are: every byte value a Linux
// name may have, and the names of DOS's devices. ATRSET shows each file
// under a valid 8.3 name of its own, reaches each file by that name and no
// other, and never takes a device name for a file.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/dos/dos_names.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// The names of a listing's file lines (the first 14 columns, behind the
// five opening lines).
std::vector<std::string> listed_names(const std::string& output) {
    // Rows are told apart by position alone: the first five lines are skipped whatever they hold,
    // and so are blank ones, which arrive as "\r" because getline splits at the line feed only. A
    // change to the listing's heading therefore breaks both tests here.
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i < 5 || line.empty() || line == "\r") continue;
        const std::string name = line.substr(0, 14);
        // The name ends at its first blank; with none in the 14 columns, find gives npos and the
        // whole field is kept.
        names.push_back(name.substr(0, name.find(' ')));
    }
    return names;
}

// Names the files added, removed or left in a different state between two snapshots, so a result
// of one name also proves that no other file was touched.
std::set<std::string> changed_between(const std::map<std::string, FileState>& before,
                                      const std::map<std::string, FileState>& after) {
    std::set<std::string> changed;
    for (const auto& [name, state] : after)
        if (!before.count(name) || before.at(name) != state) changed.insert(name);
    for (const auto& [name, state] : before)
        if (!after.count(name)) changed.insert(name);
    return changed;
}

}  // namespace

class BadInputFileNames : public MachineFixture {};

TEST_F(BadInputFileNames, EveryByteValueInHostNames) {
    const std::string root = make_temp_directory();
    std::vector<std::string> host_names;
    // NUL and the slash are left out because a Linux name cannot hold them.
    for (int b = 1; b < 256; ++b) {
        if (b == '/') continue;
        host_names.push_back("f" + std::string(1, char(b)) + "g.txt");
        // A lone "." is the directory itself, so only "f.g.txt" covers the dot.
        if (b != '.') host_names.push_back(std::string(1, char(b)));
    }
    for (const auto& name : host_names) make_file(root + "/" + name, 1);
    // 254 names of the "f?g.txt" form (255 values less the slash) and 253 of one byte (less the
    // dot too) make 507.
    ASSERT_EQ(host_names.size(), 507u);
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();

    const auto before = directory_states(root);
    const ProgramRun listing = run_program("atrset", {"*.*"}, {description});
    EXPECT_EQ(listing.exit_code, 0);
    EXPECT_EQ(listing.errors, "");
    EXPECT_EQ(directory_states(root), before);
    const std::vector<std::string> names = listed_names(listing.output);
    ASSERT_EQ(names.size(), host_names.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a short name twice";
    for (const auto& name : names) {
        EXPECT_TRUE(pc::dos::is_plain_short_name(name)) << name;
        EXPECT_FALSE(pc::dos::is_device_name(name)) << name;
    }

    // Each name reaches one file, a different one each time: through the
    // set-attributes service, as ATRSET calls it.
    boot(description);
    std::set<std::string> reached;
    // Taken afresh for each name, since the files reached earlier keep their new attributes and
    // would otherwise count as changed again.
    for (const auto& name : names) {
        const auto earlier = directory_states(root);
        for (size_t i = 0; i < name.size(); ++i) memory().write_byte(0x2000, uint16_t(0x2000 + i), uint8_t(name[i]));
        // The names share one buffer at 2000:2000, so the zero also cuts off what a longer name
        // before this one left behind.
        memory().write_byte(0x2000, uint16_t(0x2000 + name.size()), 0);
        pc::CpuRegisters r;
        // AX=4301h sets the attributes of the file named at DS:DX; 22h in CX is archive (20h) plus
        // hidden (02h).
        r.ax = 0x4301;
        r.cx = 0x22;
        r.ds = 0x2000;
        r.dx = 0x2000;
        machine().interrupts().raise(0x21, r);
        EXPECT_FALSE(r.carry_set()) << name;
        const std::set<std::string> changed = changed_between(earlier, directory_states(root));
        // Must stop the test on failure, because the lines below dereference the set's first
        // element.
        ASSERT_EQ(changed.size(), 1u) << name;
        EXPECT_TRUE(reached.insert(*changed.begin()).second) << name << " reached a file reached before";
        EXPECT_EQ(dosattrib_of(root + "/" + *changed.begin()), "0x22") << name;
    }
    EXPECT_EQ(reached.size(), host_names.size());
}

TEST_F(BadInputFileNames, DeviceNamesNameNoFile) {
    const std::string root = make_temp_directory();
    const std::vector<std::string> device_files = {"con", "NUL", "aux.txt", "Prn.doc", "com1", "LPT1.TXT", "clock$"};
    for (const auto& name : device_files) make_file(root + "/" + name, 2);
    make_file(root + "/normal.txt", 2);
    // A directory with a device's name and a file inside it, for the specification "nul.dir\*.*"
    // below.
    make_directory(root + "/nul.dir");
    make_file(root + "/nul.dir/inside.txt");
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
    const auto before = directory_states(root);

    // As file specifications: the device, never a file.
    const struct {
        std::string spec;
        // True where the device name stands in the directory part, as in "NUL\*.*"; false where it
        // is the last part.
        bool path_not_found;
    } specifications[] = {
        {"CON", false},     {"con", false},       {"NUL", false},       {"AUX.TXT", false}, {"PRN.*", false},
        {"PRN.DOC", false}, {"COM1", false},      {"LPT1.TXT", false},  {"CLOCK$", false},  {"C:\\NUL", false},
        {"C:NUL.TXT", false}, {"NUL\\*.*", true}, {"nul.dir\\*.*", true}, {"CON\\CON", true},
    };
    for (const auto& s : specifications) {
        // The switches make a wrong match visible: a file taken for the device would have its
        // attributes changed.
        const ProgramRun run = run_program("atrset", {s.spec, "/R+", "/H+"}, {description});
        EXPECT_EQ(run.exit_code, 0) << s.spec;
        EXPECT_NE(run.output.find("No Files match:  "), std::string::npos) << s.spec;
        // Compares two truth values, so an unexpected "Path Not Found" fails as well as a missing
        // one.
        EXPECT_EQ(run.output.find("Path Not Found") != std::string::npos, s.path_not_found) << s.spec;
        EXPECT_EQ(directory_states(root), before) << s.spec;
    }

    // The files themselves are listed under aliases, and reached by them.
    const ProgramRun listing = run_program("atrset", {"*.*"}, {description});
    const std::vector<std::string> names = listed_names(listing.output);
    // The order counts too, as vectors are compared. "aux.txt" becomes AUX~1.TXT, "normal.txt" is
    // merely put in capitals, and the directory "nul.dir" does not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"LPT1~1.TXT", "NUL~1", "PRN~1.DOC", "AUX~1.TXT", "CLOCK$~1", "COM1~1",
                                               "CON~1", "NORMAL.TXT"}));
    const ProgramRun change = run_program("atrset", {"CON~1", "/S+"}, {description});
    EXPECT_EQ(change.exit_code, 0);
    // The first snapshot still serves, since each run in the loop was checked to leave it
    // unchanged.
    EXPECT_EQ(changed_between(before, directory_states(root)), std::set<std::string>{"con"});
    // 24h is archive (20h) with the system bit (04h) that /S+ adds.
    EXPECT_EQ(dosattrib_of(root + "/con"), "0x24");
}
