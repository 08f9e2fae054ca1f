#pragma once
// ATRSET runs as separate processes that a test starts, lets run side by
// side, kills or runs under another user, over a drive mapped onto a
// directory. Their output goes to the null device unless a test reads it.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Starts ATRSET with `arguments`; with `user`, under that user and group
// (the caller is the superuser). Its standard output goes to `output`, or
// with -1 to the null device.
inline pid_t start_atrset(const std::vector<std::string>& arguments, const std::string& description,
                          std::optional<AsUser> user = std::nullopt, int output = -1) {
    const std::string executable = std::string(Q7_BIN_DIR) + "/atrset";
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(output >= 0 ? output : null, 1);
        dup2(null, 2);
        if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) _exit(126);
        setenv("Q7_MACHINE", description.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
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

// Runs ATRSET to its end under `user` and gives what it printed.
inline ProgramRun run_atrset_as(const std::vector<std::string>& arguments, const std::string& description,
                                AsUser user) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = start_atrset(arguments, description, user, out[1]);
    close(out[1]);
    ProgramRun run;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(got));
    close(out[0]);
    run.exit_code = wait_for(child);
    return run;
}

}  // namespace q7test
