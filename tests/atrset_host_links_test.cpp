// ATRSET on the built-in C: (Linux's own root, no machine description) in
// a directory of a user of the test's own, over links found there that
// lead out of it: a link is followed only where its owner owns what it
// leads to or is the one running ATRSET, so that the superuser running in
// a user's directory changes nothing of anybody else's through that
// user's links. A link not followed is listed and answered "Attribute can
// not be changed". The check is made on the link and the file as held,
// however the user swaps names meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/atrset_processes.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

// Ids no account on a test machine is expected to hold.
constexpr AsUser test_user{54361, 54361};
constexpr uid_t other_user = 54362;
constexpr uid_t superuser = 0;

// ATRSET with `arguments` in `directory` on the built-in C:, as `runner`.
ProgramRun run_in(const std::string& directory, uid_t runner, const std::vector<std::string>& arguments) {
    const std::string executable = runner == superuser ? std::string(Q7_BIN_DIR) + "/atrset" : atrset_for_other_users();
    return run_child([&] {
        if (chdir(directory.c_str()) != 0) _exit(125);
        if (runner != superuser && (setgroups(0, nullptr) != 0 || setgid(test_user.gid) != 0 || setuid(runner) != 0))
            _exit(126);
        unsetenv("Q7_MACHINE");
        exec_program(executable, arguments);
        _exit(127);
    });
}

// A directory every user may enter, owned by `owner`.
std::string open_directory(const std::string& path, uid_t owner) {
    make_directory(path);
    if (chmod(path.c_str(), 0755) != 0 || chown(path.c_str(), owner, test_user.gid) != 0)
        throw std::runtime_error("cannot give " + path + " away");
    return path;
}

void give(const std::string& path, uid_t owner) {
    if (lchown(path.c_str(), owner, test_user.gid) != 0) throw std::runtime_error("cannot give " + path + " away");
}

}  // namespace

TEST(AtrsetHostLinks, LinkFollowedOnlyWhereItsOwnerOwnsTheFileOrRunsTheChange) {
    if (geteuid() != 0) GTEST_SKIP() << "links and files of several owners need the superuser";
    const struct {
        const char* name;
        uid_t runner;
        uid_t link_owner;
        uid_t file_owner;
        bool through_superusers_link;  // the link leads to the superuser's link to the file
        bool followed;
    } cases[] = {
        {"superuser_through_a_users_link_to_the_superusers_file", superuser, test_user.uid, superuser, false, false},
        {"superuser_through_a_users_link_to_another_users_file", superuser, test_user.uid, other_user, false, false},
        {"superuser_through_a_users_link_to_that_users_file", superuser, test_user.uid, test_user.uid, false, true},
        {"superuser_through_its_own_link_to_a_users_file", superuser, superuser, test_user.uid, false, true},
        {"superuser_through_a_users_link_and_its_own_to_its_file", superuser, test_user.uid, superuser, true,
         false},
        {"user_through_another_users_link_to_its_own_file", test_user.uid, other_user, test_user.uid, false, false},
        {"user_through_its_own_link_to_its_own_file", test_user.uid, test_user.uid, test_user.uid, false, true},
    };
    const std::string base = make_temp_directory();
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    for (const auto& c : cases) {
        const std::string home = open_directory(base + "/" + c.name, test_user.uid);
        const std::string outside = open_directory(base + "/outside_" + c.name, superuser);
        const std::string file = outside + "/t.txt";
        make_file(file, 5, 0644);
        give(file, c.file_owner);
        std::string leads_to = file;
        if (c.through_superusers_link) {
            leads_to = outside + "/t.lnk";
            ASSERT_EQ(symlink(file.c_str(), leads_to.c_str()), 0);
        }
        ASSERT_EQ(symlink(leads_to.c_str(), (home + "/link.txt").c_str()), 0);
        give(home + "/link.txt", c.link_owner);
        const FileState before = state_of(file);

        const ProgramRun run = run_in(home, c.runner, {"*.*", "/R+", "/H+"});
        EXPECT_EQ(run.exit_code, 0) << c.name;
        if (c.followed) {
            EXPECT_NE(run.output.find("LINK.TXT       5            A             RHA\r\n"), std::string::npos)
                << c.name << "\n" << run.output;
            EXPECT_EQ(file_mode(file), 0444u) << c.name;
            EXPECT_EQ(dosattrib_of(file), "0x23") << c.name;
        } else {
            EXPECT_NE(run.output.find("LINK.TXT       5            A\r\nAttribute can not be changed\r\n"),
                      std::string::npos)
                << c.name << "\n" << run.output;
            EXPECT_EQ(state_of(file), before) << c.name;
        }
    }
}

// The user swaps, over and over, the names of its own file, its link to
// the superuser's file and its link to a file of its own, while the
// superuser changes every file there: the superuser's file is never
// reached.
TEST(AtrsetHostLinks, SwappedNamesNeverLeadTheSuperuserThroughAUsersLink) {
    if (geteuid() != 0) GTEST_SKIP() << "links and files of several owners need the superuser";
    const std::string base = make_temp_directory();
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    const std::string home = open_directory(base + "/home", test_user.uid);
    const std::string outside = open_directory(base + "/outside", superuser);
    make_file(outside + "/superusers.txt", 5, 0644);
    make_file(outside + "/users.txt", 5, 0644);
    give(outside + "/users.txt", test_user.uid);
    make_file(home + "/a.txt", 5, 0644);
    give(home + "/a.txt", test_user.uid);
    ASSERT_EQ(symlink((outside + "/superusers.txt").c_str(), (home + "/b.txt").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/users.txt").c_str(), (home + "/c.txt").c_str()), 0);
    give(home + "/b.txt", test_user.uid);
    give(home + "/c.txt", test_user.uid);
    const FileState before = state_of(outside + "/superusers.txt");

    const pid_t racer = fork();
    if (racer == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(test_user.gid) != 0 || setuid(test_user.uid) != 0) _exit(126);
        const int dir = open(home.c_str(), O_PATH | O_DIRECTORY);
        for (;;) {
            renameat2(dir, "a.txt", dir, "b.txt", RENAME_EXCHANGE);
            renameat2(dir, "b.txt", dir, "c.txt", RENAME_EXCHANGE);
        }
    }
    const int runs = 150;
    for (int i = 0; i < runs; ++i) {
        const ProgramRun run = run_in(home, superuser, {"*.*", i % 2 ? "/R-" : "/R+", i % 2 ? "/H-" : "/H+"});
        EXPECT_EQ(run.exit_code, 0) << run.output;
    }
    kill(racer, SIGKILL);
    wait_for(racer);
    EXPECT_EQ(state_of(outside + "/superusers.txt"), before) << "after " << runs << " runs against the racer";
}
