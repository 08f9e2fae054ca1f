// ATRSET over files one of which, in the middle, cannot be changed (the
// immutable flag): the files before it keep their new attributes, the
// failing one and every file after it are exactly as they were, mode bits
// and user.DOSATTRIB compared byte for byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using namespace q7test;

namespace {

// A Samba binary value, version 4: hex text, the version twice, flags,
// attribute word, two times.
std::string samba_v4(const std::string& text, uint32_t attributes) {
    std::string value = text + '\0';
    if (value.size() % 2) value += '\0';
    value += std::string("\x04\x00\x04\x00", 4);
    while (value.size() % 4) value += '\0';
    const uint32_t words[2] = {1, attributes};
    for (const uint32_t w : words)
        for (int i = 0; i < 4; ++i) value += char(w >> (8 * i));
    for (int i = 0; i < 16; ++i) value += char(0xA0 + i);
    return value;
}

class FaultImmutable : public ::testing::Test {
protected:
    void SetUp() override { umask(022); }
    void TearDown() override {
        for (const auto& path : immutable) set_immutable(path, false);
    }
    std::vector<std::string> immutable;
};

}  // namespace

TEST_F(FaultImmutable, FilesBeforeChangeTheFailingOneAndThoseAfterStayAsTheyWere) {
    const struct {
        const char* what;
        std::vector<std::string> switches;
        mode_t failing_mode;        // the immutable file's mode
        std::string changed_value;  // what the files before it hold afterwards
        mode_t changed_mode;
    } cases[] = {
        // Mode and extended attribute both change: the attribute is written first.
        {"read-only set", {"/R+", "/H+"}, 0640, "0x23", 0444},
        // Read-only cleared on a read-only file: the mode is written first.
        {"read-only cleared", {"/R-", "/S+"}, 0444, "0x24", 0644},
        // Only the extended attribute changes.
        {"hidden only", {"/H+"}, 0644, "0x22", 0644},
        {"all cleared", {"/-"}, 0644, "0x0", 0644},
    };
    for (const auto& c : cases) {
        const std::string root = make_temp_directory();
        const auto at = [&](const std::string& name) { return root + "/" + name; };
        // In byte order: a, b before; c fails; d, e after.
        const mode_t start_mode = c.failing_mode == 0444 ? 0444 : 0644;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) make_file(at(name), 2, start_mode);
        chmod(at("c.txt").c_str(), c.failing_mode);
        set_dosattrib(at("b.txt"), start_mode == 0444 ? "0x21" : "0x20");
        set_dosattrib(at("c.txt"), samba_v4("0x20", 0x20 | (start_mode == 0444 ? 1 : 0)));
        set_dosattrib(at("d.txt"), samba_v4("", 0x20 | (start_mode == 0444 ? 1 : 0)));
        set_dosattrib(at("e.txt"), std::string("0x20\0", 5));
        if (!set_immutable(at("c.txt"), true)) Q7_SKIP_FOR_WANT_OF(q7test::Want::InstalledAsRoot) << immutable_refused_reason();
        immutable.push_back(at("c.txt"));
        const FileState c_before = state_of(at("c.txt")), d_before = state_of(at("d.txt")),
                        e_before = state_of(at("e.txt"));

        std::vector<std::string> arguments = {"*.txt"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const ProgramRun run =
            run_program("atrset", arguments, {nlohmann::json{{"drives", {{"C", root}}}}.dump()});
        EXPECT_EQ(run.exit_code, 0) << c.what;
        EXPECT_NE(run.output.find("C.TXT"), std::string::npos) << c.what;
        EXPECT_NE(run.output.find("Attribute can not be changed\r\n\r\n"), std::string::npos) << c.what;
        EXPECT_EQ(run.output.find("D.TXT"), std::string::npos) << c.what << ": listed after the failure";

        for (const char* name : {"a.txt", "b.txt"}) {
            EXPECT_EQ(file_mode(at(name)), c.changed_mode) << c.what << " " << name;
            EXPECT_EQ(dosattrib_of(at(name)), c.changed_value) << c.what << " " << name;
        }
        EXPECT_EQ(state_of(at("c.txt")), c_before) << c.what;
        EXPECT_EQ(state_of(at("d.txt")), d_before) << c.what;
        EXPECT_EQ(state_of(at("e.txt")), e_before) << c.what;
        set_immutable(at("c.txt"), false);
        immutable.clear();
    }
}
