// Files with an access ACL: /R+ takes write from every entry (the mode's
// group bits are the ACL's mask), and /R- then gives each entry back the
// effective rights it had, the mask included, whatever the umask (022
// here, which would leave the mask without write). The ACLs are set and
// read with setfacl and getfacl, numeric ids for users no test machine
// is expected to have.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

#include "support/dos_files.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// The ACL as getfacl prints it, effective rights included.
std::string acl_of(const std::string& path) {
    return run_shell("getfacl --omit-header --numeric --absolute-names " + shell_quoted(path) + " 2>&1").output;
}

// The entries that may write, as getfacl shows them: by their effective
// rights where the mask narrows them.
std::string entries_that_write(const std::string& acl) {
    std::string writers;
    size_t at = 0;
    while (at < acl.size()) {
        const size_t end = std::min(acl.find('\n', at), acl.size());
        const std::string line = acl.substr(at, end - at);
        at = end + 1;
        const size_t effective = line.find("#effective:");
        const std::string rights = effective != std::string::npos ? line.substr(effective + 11)
                                                                  : line.substr(line.rfind(':') + 1);
        if (rights.find('w') != std::string::npos) writers += line + "\n";
    }
    return writers;
}

}  // namespace

TEST(AtrsetAcl, ReadOnlySetAndClearedGivesEveryEntryItsRightsBack) {
    if (run_shell("command -v setfacl >/dev/null && command -v getfacl >/dev/null").exit_code != 0)
        Q7_SKIP_FOR_WANT_OF(Want::Installed) << "setfacl and getfacl (package acl) are not installed";
    umask(022);
    const struct {
        const char* name;
        const char* entries;  // for setfacl -m
        mode_t mode;          // after setfacl: the group bits are the mask
        mode_t read_only_mode;
    } cases[] = {
        {"named_user_and_group", "u:54371:rw-,g:54372:rwx", 0674, 0454},
        {"owning_group", "g::rw-,u:54371:r--", 0664, 0444},
        {"no_entry_writes", "u:54371:r--", 0644, 0444},
    };
    const std::string root = make_temp_directory();
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
    for (const auto& c : cases) {
        const std::string path = root + "/" + c.name + ".txt";
        make_file(path, 5, 0644);
        const ProgramRun set = run_shell("setfacl -m " + std::string(c.entries) + " " + shell_quoted(path) + " 2>&1");
        if (set.exit_code != 0) GTEST_SKIP() << "the file system refuses ACLs here: " << set.output;
        ASSERT_EQ(file_mode(path), c.mode) << c.name;
        const std::string before = acl_of(path);
        std::string short_name = std::string(c.name).substr(0, 6) + "~1.TXT";  // the alias of the name
        for (char& letter : short_name) letter = char(std::toupper(static_cast<unsigned char>(letter)));

        const ProgramRun read_only = run_program("atrset", {short_name, "/R+"}, {description});
        EXPECT_EQ(file_mode(path), c.read_only_mode) << c.name << "\n" << read_only.output;
        EXPECT_EQ(entries_that_write(acl_of(path)), "") << c.name << ": entries that may still write";

        const ProgramRun cleared = run_program("atrset", {short_name, "/R-"}, {description});
        EXPECT_EQ(file_mode(path), c.mode) << c.name << "\n" << cleared.output;
        EXPECT_EQ(acl_of(path), before) << c.name;
    }
}
