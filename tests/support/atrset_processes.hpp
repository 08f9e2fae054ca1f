#pragma once
// ATRSET runs as separate processes that a test starts, lets run side by
// side, kills or runs under another user, over a drive mapped onto a
// directory. Their output goes to the null device unless a test reads it.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace q7test {

// A machine description with drive C: on `root`, in a file of its own
// that any user can read.
inline std::string drive_description(const std::string& root) {
    const std::string directory = make_temp_directory();
    chmod(directory.c_str(), 0755);
    const std::string path = directory + "/machine.json";
    write_file(path, nlohmann::json{{"drives", {{"C", root}}}}.dump());
    chmod(path.c_str(), 0644);
    return path;
}

struct AsUser {
    uid_t uid;
    gid_t gid;
};

// The program as another user can start it: a copy, in a directory of its
// own that every user may enter, made once per test process. The build
// tree may sit where only its owner can reach it (a clone under /root).
inline const std::string& atrset_for_other_users() {
    static const std::string copy = [] {
        const std::string directory = make_temp_directory();
        const std::string path = directory + "/atrset";
        std::filesystem::copy_file(std::string(Q7_BIN_DIR) + "/atrset", path);
        if (chmod(directory.c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0)
            throw std::runtime_error("cannot open " + path + " to other users");
        return path;
    }();
    return copy;
}

// In a child that has become another user: says on `output` which file
// that user cannot reach, and why, instead of a bare failed start.
inline bool reachable_by_user(const char* path, int mode, int output) {
    if (access(path, mode) == 0) return true;
    const std::string why = "test: uid " + std::to_string(getuid()) + " cannot reach " + path + ": " +
                            std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t written = write(output, why.data(), why.size());
    return false;
}

// Starts ATRSET with `arguments`; with `user`, under that user and group
// (the caller is the superuser) from a copy that user can reach. Its
// standard output goes to `output`, or with -1 to the null device.
inline pid_t start_atrset(const std::vector<std::string>& arguments, const std::string& description,
                          std::optional<AsUser> user = std::nullopt, int output = -1) {
    const std::string executable = user ? atrset_for_other_users() : std::string(Q7_BIN_DIR) + "/atrset";
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(output >= 0 ? output : null, 1);
        dup2(null, 2);
        if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) _exit(126);
        if (user && !(reachable_by_user(executable.c_str(), X_OK, 1) && reachable_by_user(description.c_str(), R_OK, 1)))
            _exit(126);
        setenv("Q7_MACHINE", description.c_str(), 1);
        exec_program(executable, arguments);
        _exit(127);
    }
    return child;
}

// The exit code, or 128 + the signal that ended it.
inline int wait_for(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return exit_code_of(status);
}

// What a started child printed on the pipe read through `output` (closed
// here) until it ended, and its exit code.
inline ProgramRun finish_run(pid_t child, int output) {
    ProgramRun run;
    char buffer[4096];
    ssize_t got;
    while ((got = read(output, buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(got));
    close(output);
    run.exit_code = wait_for(child);
    return run;
}

// Runs `inside` in a child whose standard input and error are the null
// device and whose standard output comes back here; `inside` ends by
// starting a program (or the child ends with 0). What the child printed
// and its exit code.
inline ProgramRun run_child(const std::function<void()>& inside) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        inside();
        _exit(0);
    }
    close(out[1]);
    return finish_run(child, out[0]);
}

// Runs ATRSET to its end under `user` and gives what it printed.
inline ProgramRun run_atrset_as(const std::vector<std::string>& arguments, const std::string& description,
                                AsUser user) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = start_atrset(arguments, description, user, out[1]);
    close(out[1]);
    return finish_run(child, out[0]);
}

}  // namespace q7test
