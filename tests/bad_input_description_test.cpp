// Machine descriptions a program cannot use, given to every program as a
// whole process: one line on standard error naming the file, nothing on
// standard output, exit status 2, and the program never starts (so
// nothing on disk changes).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

const char* const programs[] = {"hexpeek", "atrset", "adaptid", "rtcday"};

// Arguments that would change files if the program ran.
std::vector<std::string> arguments_of(const std::string& program) {
    if (program == "atrset") return {"*.*", "/R+"};
    if (program == "hexpeek") return {"0:0"};
    return {};
}

void expect_clean_refusal(const ProgramRun& run, const std::string& what) {
    EXPECT_EQ(run.exit_code, 2) << what;
    EXPECT_EQ(run.output, "") << what;
    ASSERT_FALSE(run.errors.empty()) << what;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << what << ": " << run.errors;
    EXPECT_NE(run.errors.find("machine.json: "), std::string::npos) << what << ": " << run.errors;
}

}  // namespace

TEST(BadInputDescription, EveryProgramRefusesItBeforeStarting) {
    const std::string root = make_temp_directory();
    make_file(root + "/a.txt", 1);
    const auto before = directory_states(root);
    const std::string drive = "\"drives\": {\"C\": \"" + root + "\"}";

    std::vector<std::string> descriptions = {
        "",
        " ",
        "null",
        "[]",
        "\"text\"",
        "42",
        "{",
        "{\"screen\": }",
        "{} {}",
        "{\"a\": 1e99999}",                      // a number too large for any type
        "{\"screen\": {\"columns\": 1e400}}",
        "{\"screen\": {\"columns\": -9223372036854775809}}",
        "{\"screen\": {\"rows\": 18446744073709551616}}",
        "\xEF\xBB\xBF{\"x\": 1}",                // unknown key behind a byte-order mark
        "{\"screen\": {\"lines\": [\"\\u0000\"]}}",
        "{\"screen\": {\"lines\": [\"\xFF\xFE\"]}}",  // not UTF-8
        "{\"screen\": {\"rows\": 0}}",
        "{\"screen\": {\"rows\": 205}}",         // more than the colour text memory holds
        "{\"screen\": {\"columns\": 81}}",
        "{\"screen\": {\"cursor\": [0, 0]}}",
        "{\"screen\": {\"cursor\": [1, 81]}}",
        "{\"screen\": {\"cursor\": \"1,1\"}}",
        "{\"screen\": {\"lines\": \"row\"}}",
        "{\"screen\": {\"snapshot\": 5}}",
        "{\"console\": \"redirected\"}",
        "{\"console\": {\"output\": null}}",
        "{\"keyboard\": [\"a\"]}",
        "{\"clock\": {\"date\": \"2024-13-01\"}}",
        "{\"clock\": {\"date\": \"99999-01-01\"}}",
        "{\"clock\": {\"cx\": \"0xZZ\"}}",
        "{\"clock\": {\"cx\": 65536}}",
        "{\"clock\": {}}",
        "{\"memory\": {\"at\": \"0:0\", \"bytes\": \"00\"}}",
        "{\"memory\": [{\"at\": \"10000:0\", \"bytes\": \"00\"}]}",
        "{\"memory\": [{\"at\": \"0:0\", \"bytes\": \"0G\"}]}",
        "{\"memory\": [{\"at\": \"0:0\", \"bytes\": \"00\", \"file\": \"/etc/hostname\"}]}",
        "{\"memory\": [{\"at\": \"0:0\", \"file\": \"" + root + "\"}]}",  // a directory
        "{\"video\": {\"combination\": \"VGA\"}}",
        "{\"video\": {\"rom\": \"\"}}",
        "{\"drives\": {\"C\": 5}}",
        "{\"drives\": {\"\": \"/tmp\"}}",
        "{\"drives\": []}",
        "{\"directory\": \"C:SUB\\\\..\\\\..\", \"drives\": 1}",
        "{\"faults\": {\"set_attributes\": {\"A.TXT\": -1}}}",
        "{\"faults\": {\"set_attributes\": {\"A.TXT\": 65536}}}",
        "{\"faults\": {\"open\": {}}}",
        "{" + drive + ", \"drives\": {\"D\": \"/\"}, \"screen\": 1}",  // a key twice, then a bad value
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"screen\": " + std::string(50000, '{') + "}",
    };
    for (int b = 0; b < 256; ++b) descriptions.push_back(std::string(1, char(b)) + "{}");  // every byte before it
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string(" {}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\t{}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\n{}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\r{}")), descriptions.end());

    for (size_t i = 0; i < descriptions.size(); ++i) {
        const std::string what = "description " + std::to_string(i) + ": " + descriptions[i].substr(0, 60);
        const std::string& program = programs[i % 4];
        // The file is given as it stands: run_program writes it as machine.json.
        expect_clean_refusal(run_program(program, arguments_of(program), {descriptions[i] + "\n"}), what);
        EXPECT_EQ(directory_states(root), before) << what;
    }
    for (const char* program : programs)
        expect_clean_refusal(run_program(program, arguments_of(program), {"{\"screne\": {}, " + drive + "}"}), program);
    EXPECT_EQ(directory_states(root), before);
}

TEST(BadInputDescription, FileThatCannotBeRead) {
    const std::string directory = make_temp_directory();
    const std::string unreadable = directory + "/machine.json";
    write_file(unreadable, "{}");
    chmod(unreadable.c_str(), 0);
    for (const std::string& path : {std::string("/nonexistent/machine.json"), directory, unreadable}) {
        if (path == unreadable && geteuid() == 0) continue;  // root reads it anyway
        const int pid = fork();
        if (pid == 0) {
            setenv("Q7_MACHINE", path.c_str(), 1);
            const int null_device = open("/dev/null", O_WRONLY);
            dup2(null_device, 1);
            execl((std::string(Q7_BIN_DIR) + "/rtcday").c_str(), "rtcday", (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << path;
    }
}
