// How often kill -9 during an ATRSET run leaves a file half set, and how
// many the same command run again leaves so. Each kill comes at a random
// moment within the time a whole run takes, over a fresh directory.
//   atrset_kill_rate ATRSET CASE [FILES] [KILLS] [UID]
// CASE: read_only_set (/R+ over 0644 files), hidden_on_read_only (/H+ over
// 0444 files whose record says R), hidden_cleared_on_read_only (/H- over
// 0444 files whose record says RH), hidden_on_read_only_mode_alone (/H+
// over 0444 files without a record). With UID (the caller the superuser)
// the runs are that user's, and so are the files.
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

struct Case {
    const char* name;
    const char* change;
    mode_t start_mode;
    const char* start_record;  // empty: none
};

constexpr Case cases[] = {
    {"read_only_set", "/R+", 0644, ""},
    {"hidden_on_read_only", "/H+", 0444, "0x21"},
    {"hidden_cleared_on_read_only", "/H-", 0444, "0x23"},
    {"hidden_on_read_only_mode_alone", "/H+", 0444, ""},
};

std::string file_name(const std::string& root, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%06d.txt", i);
    return root + name;
}

std::string fresh_directory(const Case& c, int files, std::optional<uid_t> user) {
    char pattern[] = "/tmp/atrset-kill-XXXXXX";
    const std::string root = mkdtemp(pattern);
    for (int i = 0; i < files; ++i) {
        const std::string path = file_name(root, i);
        close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
        if (*c.start_record) setxattr(path.c_str(), "user.DOSATTRIB", c.start_record, std::strlen(c.start_record), 0);
        chmod(path.c_str(), c.start_mode);
        if (user && chown(path.c_str(), *user, *user) != 0) std::perror("chown");
    }
    chmod(root.c_str(), 0755);
    if (user && chown(root.c_str(), *user, *user) != 0) std::perror("chown");
    const std::string description = root + ".json";
    FILE* out = std::fopen(description.c_str(), "w");
    std::fprintf(out, "{\"drives\": {\"C\": \"%s\"}}", root.c_str());
    std::fclose(out);
    chmod(description.c_str(), 0644);
    return root;
}

void remove_directory(const std::string& root) {
    nftw(root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
    remove((root + ".json").c_str());
}

pid_t start(const std::string& atrset, const Case& c, const std::string& root, std::optional<uid_t> user) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) _exit(126);
        setenv("Q7_MACHINE", (root + ".json").c_str(), 1);
        execl(atrset.c_str(), "atrset", "*.*", c.change, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int wait_for(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Half set: R in the record while the mode may be written, or (where no
// record said R before) the mode writable where it was read-only.
int half_set(const Case& c, const std::string& root, int files) {
    int count = 0;
    for (int i = 0; i < files; ++i) {
        const std::string path = file_name(root, i);
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        char value[64] = {};
        const ssize_t got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
        const bool record_read_only = got > 0 && (std::strtol(value, nullptr, 16) & 1);
        const bool writable = info.st_mode & 0222;
        if (writable && (record_read_only || (c.start_mode & 0222) == 0)) ++count;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: atrset_kill_rate ATRSET CASE [FILES] [KILLS] [UID]\n");
        return 2;
    }
    const std::string atrset = argv[1];
    const Case* chosen = nullptr;
    for (const Case& c : cases)
        if (std::strcmp(c.name, argv[2]) == 0) chosen = &c;
    if (!chosen) {
        std::fprintf(stderr, "atrset_kill_rate: unknown case %s\n", argv[2]);
        return 2;
    }
    const int files = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int kills = argc > 4 ? std::atoi(argv[4]) : 30;
    std::optional<uid_t> user;
    if (argc > 5) user = uid_t(std::atoi(argv[5]));
    umask(022);

    const std::string timed = fresh_directory(*chosen, files, user);
    const auto began = std::chrono::steady_clock::now();
    if (wait_for(start(atrset, *chosen, timed, user)) != 0) {
        std::fprintf(stderr, "atrset_kill_rate: a whole run failed\n");
        return 1;
    }
    const long whole_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    remove_directory(timed);

    std::mt19937 random(12345);
    int killed = 0, runs_half = 0, half_after_kill = 0, half_after_rerun = 0;
    for (int k = 0; k < kills; ++k) {
        const std::string root = fresh_directory(*chosen, files, user);
        const pid_t run = start(atrset, *chosen, root, user);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, whole_us)(random)));
        kill(run, SIGKILL);
        killed += wait_for(run) == 128 + SIGKILL;
        const int half = half_set(*chosen, root, files);
        half_after_kill += half;
        runs_half += half > 0;
        wait_for(start(atrset, *chosen, root, user));
        half_after_rerun += half_set(*chosen, root, files);
        remove_directory(root);
    }
    std::printf("%s files=%d kills=%d killed_before_end=%d runs_leaving_half_set=%d half_set_after_kills=%d "
                "half_set_after_rerun=%d whole_run_ms=%.1f\n",
                chosen->name, files, kills, killed, runs_half, half_after_kill, half_after_rerun, whole_us / 1000.0);
    return 0;
}
