/*
 * Starts built programs and shell commands as child processes and gathers their output and exit
 * codes, and supplies the temporary directories and small file helpers that go with this. A run
 * forks, arranges the child's standard handles, environment and directory, and executes the
 * program, while the parent feeds input and collects both streams in one poll loop before it waits
 * for the exit status. Temporary directories are entered in a process-wide list, which an exit
 * handler empties from the disk. Their base directory is chosen once, by trying whether a file
 * there takes an extended attribute.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace q7test {

namespace {

std::vector<std::string>& temp_directories() {
    // The list must be constructed before the handler is registered: exit handlers and static
    // destructors run in reverse order, so the handler still finds the list alive.
    static std::vector<std::string> directories;
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ignored;
            for (const auto& d : temp_directories()) {
                // Undo read-only bits left by attribute tests so removal works.
                std::filesystem::permissions(d, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
                std::filesystem::remove_all(d, ignored);
            }
        });
        return true;
    }();
    (void)registered;
    return directories;
}

// Takes ownership of the three descriptors and closes each one; -1 means there is none. Output and
// errors are read in the same loop, because a child blocked on one full pipe would never finish
// the other.
void drain(int out_fd, int err_fd, int in_fd, const std::string& input, ProgramRun& run) {
    size_t input_done = 0;
    // With nothing to send, the child gets end of file at once instead of waiting for input.
    if (input.empty() && in_fd >= 0) { close(in_fd); in_fd = -1; }
    char buffer[65536];
    // Only the two output streams keep the loop going; input the child never read does not.
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (out_fd >= 0) { out_index = n; fds[n++] = {out_fd, POLLIN, 0}; }
        if (err_fd >= 0) { err_index = n; fds[n++] = {err_fd, POLLIN, 0}; }
        if (in_fd >= 0) { in_index = n; fds[n++] = {in_fd, POLLOUT, 0}; }
        // The limit is 60 s without any event, not 60 s in total. A timeout or a failed poll ends
        // the collection and keeps what was read so far.
        if (poll(fds, n, 60000) <= 0) break;
        // Any event counts, not just POLLIN: a writer that closed its end may show as POLLHUP
        // alone, and the read then returns 0, which closes this side.
        if (out_index >= 0 && fds[out_index].revents) {
            ssize_t got = read(out_fd, buffer, sizeof buffer);
            if (got > 0) run.output.append(buffer, size_t(got));
            else { close(out_fd); out_fd = -1; }
        }
        if (err_index >= 0 && fds[err_index].revents) {
            ssize_t got = read(err_fd, buffer, sizeof buffer);
            if (got > 0) run.errors.append(buffer, size_t(got));
            else { close(err_fd); err_fd = -1; }
        }
        if (in_index >= 0 && fds[in_index].revents) {
            ssize_t put = write(in_fd, input.data() + input_done, input.size() - input_done);
            if (put > 0) input_done += size_t(put);
            // A failed write means the child no longer reads. Closing after the last byte is what
            // gives the child its end of file.
            if (put <= 0 || input_done == input.size()) { close(in_fd); in_fd = -1; }
        }
    }
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    if (in_fd >= 0) close(in_fd);
}

// Whether a file made in `directory` can hold a user.* extended attribute.
bool holds_user_attributes(const std::filesystem::path& directory) {
    std::string probe = (directory / "q7probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    // Only setting an attribute on a real file shows whether the file system takes it.
    const bool held = fsetxattr(fd, "user.q7probe", "1", 1, 0) == 0;
    close(fd);
    unlink(probe.c_str());
    return held;
}

// Where the tests make their files: the system's temporary directory,
// unless its file system holds no user.* extended attributes (a tmpfs
// before Linux 6.6), where the DOS attributes the tests keep there could
// not be kept; then /var/tmp, on disk, where it holds them. Where neither
// does, the tests of those attributes fail, and the reason is said once.
const std::filesystem::path& temp_base() {
    static const std::filesystem::path base = [] {
        const std::filesystem::path system = std::filesystem::temp_directory_path();
        if (holds_user_attributes(system)) return system;
        const std::filesystem::path on_disk = "/var/tmp";
        if (holds_user_attributes(on_disk)) return on_disk;
        std::cerr << "q7test: neither " << system.string() << " nor " << on_disk.string()
                  << " holds user.* extended attributes (a tmpfs before Linux 6.6 holds none), so the tests of DOS "
                     "attributes kept in user.DOSATTRIB fail here; set TMPDIR to a directory on ext4, xfs or btrfs\n";
        return system;
    }();
    return base;
}

}  // namespace

std::string make_temp_directory() {
    // mkdtemp replaces the X's in place, so the pattern afterwards holds the directory's real
    // name.
    std::string pattern = (temp_base() / "q7test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    temp_directories().push_back(pattern);
    return pattern;
}

// Replaces an existing file; the directory must already exist.
void write_file(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, not an error, so a caller can read a log
// that may not have been written yet.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\r\n";
    return all;
}

void exec_program(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& name) {
    const std::string shown = name.empty() ? executable : name;
    // The array only points into `shown` and `arguments`, which stay alive until execv replaces
    // the process. execv searches no PATH and passes on the current environment.
    std::vector<char*> argv{const_cast<char*>(shown.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const RunOptions& options) {
    std::string description_path = options.description_path;
    // A description given as text wins over a path: it is written to a fresh directory and that
    // file is named instead.
    if (!options.description_json.empty()) {
        description_path = make_temp_directory() + "/machine.json";
        write_file(description_path, options.description_json);
    }
    const std::string executable = std::string(Q7_BIN_DIR) + "/" + program;

    int out_pipe[2], err_pipe[2], in_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the program; the copies dup2 makes do not
    // carry the flag. Otherwise the program would hold the writing end of its own standard input
    // and never see it end.
    if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC) || pipe2(in_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    // Closed before the fork, so that the child does not inherit a reading end either and its
    // first write already finds no reader.
    if (options.output == OutputTo::ClosedPipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        setsid();  // no controlling terminal: the screen is a virtual one
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it, not as this process ignores it
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (options.output == OutputTo::FullDisk) {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0) _exit(126);
            dup2(full, 1);
            close(full);
        }
        if (options.output == OutputTo::Nothing) close(1);
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
            _exit(126);
        // Removes a Q7_MACHINE inherited from the environment the tests run in, so that it cannot
        // change the result.
        if (description_path.empty()) unsetenv("Q7_MACHINE");
        else setenv("Q7_MACHINE", description_path.c_str(), 1);
        exec_program(executable, arguments);
        // _exit skips the exit handlers; a plain exit here would delete the parent's temporary
        // directories. 127 means the program could not be started, 126 that its surroundings could
        // not be set up.
        _exit(127);
    }
    // The parent's copies of the writing ends must go, or drain would never see end of file on
    // them.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    // A child may end before it has read its input; the write in drain then fails with EPIPE
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);

    ProgramRun run;
    // Standard output goes elsewhere in these cases, so drain gets -1 and follows the errors
    // alone.
    if (options.output != OutputTo::Pipe && out_pipe[0] >= 0) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    drain(out_pipe[0], err_pipe[0], in_pipe[1], options.input, run);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = exit_code_of(status);
    return run;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ProgramRun run_shell(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // The exit code keeps its initial -1 when no shell could be started.
    if (!pipe) return run;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
    run.exit_code = exit_code_of(pclose(pipe));
    return run;
}

int exit_code_of(int wait_status) {
    // Exit status 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace q7test
