#pragma once
// Runs a built program as a whole process, the way a user would, and
// collects what it leaves behind.
#include <string>
#include <vector>

namespace q7test {

struct ProgramRun {
    int exit_code = -1;     // the process's exit status, or 128 + signal
    std::string output;     // every byte it wrote to standard output
    std::string errors;     // every byte it wrote to standard error
};

// Where the program's standard output goes.
enum class OutputTo {
    Pipe,        // a pipe the test reads (ProgramRun::output)
    ClosedPipe,  // a pipe whose reading end is closed before the program starts
    FullDisk,    // /dev/full: every write fails with "no space left"
    Nothing,     // standard output closed altogether
};

struct RunOptions {
    std::string description_json;      // empty: no Q7_MACHINE, the built-in PC
    std::string working_directory;     // empty: the test's own
    std::string input;                 // bytes on standard input (a pipe)
    OutputTo output = OutputTo::Pipe;
    std::string description_path;      // without description_json: Q7_MACHINE names this path as it stands
};

// `text` in single quotes for the shell, its own single quotes escaped.
std::string shell_quoted(const std::string& text);

// Runs `command` through the shell and collects its standard output.
ProgramRun run_shell(const std::string& command);

// The exit code a wait status holds, or 128 + the signal that ended the
// process, as a shell reports it.
int exit_code_of(int wait_status);

// In a child: becomes `executable`, given `arguments` after its name
// (`name`, or its path). Returns only when it could not be started.
void exec_program(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& name = "");

// `program` is the name of a built program ("rtcday"). Standard output and
// error are pipes; the child has no controlling terminal.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const RunOptions& options = {});

// A fresh directory under the system's temporary directory (or /var/tmp,
// where only that holds user.* extended attributes), removed with its
// content when the test process ends.
std::string make_temp_directory();

// Writes `content` to `path`.
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

// Joins lines with CR LF after each: the stream form of printed lines.
std::string crlf_lines(const std::vector<std::string>& lines);

}  // namespace q7test
