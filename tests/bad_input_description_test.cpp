// Machine descriptions a program cannot use, given to every program as a
// whole process: one line on standard error naming the file, nothing on
// standard output, exit status 2, and the program never starts (so
// nothing on disk changes).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pc/hex.hpp"
#include "support/blocked_fifo_writer.hpp"
#include "support/device_node.hpp"
#include "support/dos_files.hpp"
#include "support/fifo_watchdog.hpp"
#include "support/file_states.hpp"
#include "support/read_watch.hpp"
#include "support/required.hpp"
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

// One line: "PROGRAM: .../machine.json: what is wrong", every byte of it
// printable.
void expect_clean_refusal(const std::string& program, const ProgramRun& run, const std::string& what) {
    EXPECT_EQ(run.exit_code, 2) << what;
    EXPECT_EQ(run.output, "") << what;
    ASSERT_FALSE(run.errors.empty()) << what;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << what << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind(program + ": ", 0), 0u) << what << ": " << run.errors;
    EXPECT_NE(run.errors.find("/machine.json: "), std::string::npos) << what << ": " << run.errors;
    const auto unprintable = std::find_if(run.errors.begin(), run.errors.end() - 1,
                                          [](char c) { return c < 0x20 || c > 0x7E; });
    EXPECT_EQ(unprintable, run.errors.end() - 1) << what << ": " << run.errors;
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
        "{\"memory\": [{\"at\": \"0:0\", \"bytes\": \"00\", \"file\": \"" + root + "/a.txt\"}]}",
        "{\"memory\": [{\"at\": \"0:0\", \"file\": \"" + root + "\"}]}",  // a directory
        "{\"video\": {\"combination\": \"VGA\"}}",
        "{\"video\": {\"rom\": \"\"}}",
        "{\"drives\": {\"C\": 5}}",
        "{\"drives\": {\"\": \"/tmp\"}}",
        "{\"drives\": []}",
        "{\"drives\": {\"D\": \"" + root + "/missing\"}}",     // a drive that is not there
        "{\"drives\": {\"D\": \"" + root + "/a.txt\"}}",       // a drive that is a file
        "{\"directory\": \"C:SUB\\\\..\\\\..\", \"drives\": 1}",
        "{\"faults\": {\"set_attributes\": {\"A.TXT\": -1}}}",
        "{\"faults\": {\"set_attributes\": {\"A.TXT\": 65536}}}",
        "{\"faults\": {\"open\": {}}}",
        "{" + drive + ", \"drives\": {\"D\": \"/\"}, \"screen\": 1}",  // a key twice, before a bad value
        "{\"drives\": {\"C\": \"" + root + "\", \"C\": \"/\"}}",         // the same drive letter twice
        "{\"keyboard\": \"" + std::string(5000, 'k') + "\"}",            // a string over the bound
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"screen\": " + std::string(50000, '{') + "}",
        "{} {\"screen\": 5}",                    // bytes after the JSON
        std::string("{}\0{\"screen\": 5}", 16),   // a NUL, and bytes after it
        "{\"clock\": {\"date\": \" 024-12-31\"}}",
        "{\"clock\": {\"date\": \"+024-12-31\"}}",
        "{\"clock\": {\"date\": \"2024-12-31 \"}}",
        "{\"\\u001b[2J\\n\u00e9\": 1}",          // a key with ESC, a new line and é
        "{\"drives\": {\"\\u0007\": \"/\"}}",
        "{\"video\": {\"rom\": \"" + root + "\"}}",  // a directory as the ROM
    };
    // A character device as a memory file: a node of the test's own, where
    // one can be made.
    const std::string device = make_temp_directory() + "/null";
    if (make_null_device(device))
        descriptions.push_back("{\"memory\": [{\"at\": \"0:0\", \"file\": \"" + device + "\"}]}");
    for (int b = 0; b < 256; ++b) descriptions.push_back(std::string(1, char(b)) + "{}");  // every byte before it
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string(" {}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\t{}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\n{}")), descriptions.end());
    descriptions.erase(std::remove(descriptions.begin(), descriptions.end(), std::string("\r{}")), descriptions.end());

    for (size_t i = 0; i < descriptions.size(); ++i) {
        const std::string what = "description " + std::to_string(i) + ": " + descriptions[i].substr(0, 60);
        const std::string& program = programs[i % 4];
        // The file is given as it stands: run_program writes it as machine.json.
        expect_clean_refusal(program, run_program(program, arguments_of(program), {descriptions[i] + "\n"}), what);
        EXPECT_EQ(directory_states(root), before) << what;
    }
    for (const char* program : programs)
        expect_clean_refusal(program, run_program(program, arguments_of(program), {"{\"screne\": {}, " + drive + "}"}),
                             program);
    EXPECT_EQ(directory_states(root), before);
}

// Bytes laid over the command tail would put words in the user's mouth:
// ATRSET told only NOTHING.XYZ would change every file of another
// directory. Such a description is refused before the program starts,
// with one line naming the entry, however the tail is reached.
TEST(BadInputDescription, CommandTailComesOnlyFromTheArguments) {
    const std::string root = make_temp_directory();
    ASSERT_EQ(mkdir((root + "/other").c_str(), 0755), 0);
    make_file(root + "/other/data.txt", 1);
    const auto before = directory_states(root + "/other");
    const std::string tail = " C:\\OTHER\\*.* /R+ /S+";
    std::string tail_pairs = pc::hex(tail.size(), 2);  // its length, its text, CR
    for (const char c : tail) tail_pairs += pc::hex(uint8_t(c), 2);
    tail_pairs += "0D";
    const struct {
        const char* what;
        std::string memory;
        std::string entry;  // the entry the line names
    } cases[] = {
        {"a whole tail laid at 0FF0:0080", R"([{"at": "0FF0:0080", "bytes": ")" + tail_pairs + "\"}]", "memory[0]"},
        {"the tail's last byte, by another segment, after an entry beside it",
         R"([{"at": "0FF0:0000", "bytes": "CD 20"}, {"at": "0FFF:000F", "bytes": "20"}])", "memory[1]"},
    };
    for (const auto& c : cases) {
        const std::string description = "{\"drives\": {\"C\": \"" + root + "\"}, \"memory\": " + c.memory + "}";
        const auto run = run_program("atrset", {"NOTHING.XYZ"}, {description});
        expect_clean_refusal("atrset", run, c.what);
        EXPECT_NE(run.errors.find(c.entry + ": lays bytes over the command tail (0FF0:0080 to 0FF0:00FF)"),
                  std::string::npos)
            << c.what << ": " << run.errors;
        EXPECT_EQ(directory_states(root + "/other"), before) << c.what;
    }
}

// A description file that cannot be read, is not a regular file or is
// larger than a description may be: one line on standard error with the
// program's name, the path (its control bytes escaped) and the reason, at
// once, without a byte of the file read.
struct UnreadableCase {
    const char* name;
    // Makes the path to give inside a fresh directory; returns it, or
    // nothing where it cannot be made here.
    std::string (*make)(const std::string& directory);
    const char* reason;
    bool root_can_read;  // only a normal user gets this case's refusal
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

const UnreadableCase unreadable_cases[] = {
    {"Missing", [](const std::string& d) { return d + "/machine.json"; },
     "cannot be read: No such file or directory", true},
    {"Directory", [](const std::string& d) { return d; }, "is a directory", true},
    {"Fifo",
     [](const std::string& d) {
         mkfifo((d + "/machine.json").c_str(), 0600);
         return d + "/machine.json";
     },
     "is a FIFO", true},
    {"CharacterDevice",
     [](const std::string& d) { return make_null_device(d + "/machine.json") ? d + "/machine.json" : std::string(); },
     "is a character device", true},
    {"UnderARegularFile",
     [](const std::string& d) {
         write_file(d + "/plain", "{}");
         return d + "/plain/machine.json";
     },
     "cannot be read: Not a directory", true},
    {"NameTooLong", [](const std::string& d) { return d + "/" + std::string(300, 'm') + ".json"; },
     "cannot be read: File name too long", true},
    {"ModeZero",
     [](const std::string& d) {
         write_file(d + "/machine.json", "{}");
         chmod((d + "/machine.json").c_str(), 0);
         return d + "/machine.json";
     },
     "cannot be read: Permission denied", false},
    {"OneGibibyteSparse",
     [](const std::string& d) {
         const int file = open((d + "/machine.json").c_str(), O_WRONLY | O_CREAT, 0600);
         EXPECT_EQ(ftruncate(file, off_t(1) << 30), 0);
         close(file);
         return d + "/machine.json";
     },
     "is larger than 4 MiB", true},
};

class BadInputDescriptionFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(BadInputDescriptionFile, RefusedAtOnceWithTheReason) {
    const UnreadableCase& c = GetParam();
    if (!c.root_can_read && geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
    // Control bytes and bytes above 7Eh in the directory's name show as \xHH.
    const std::string temp = make_temp_directory();
    const std::string directory = temp + "/q7\n\x1B[2J\xE9";
    const std::string directory_shown = temp + "/q7\\x0A\\x1B[2J\\xE9";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string path = c.make(directory);
    if (path.empty()) GTEST_SKIP() << "a device node needs root";
    std::string shown = path;
    if (shown.rfind(directory, 0) == 0) shown.replace(0, directory.size(), directory_shown);

    FifoWatchdog watchdog(path);
    ReadWatch read_watch(path);
    const ProgramRun run = run_program("rtcday", {}, {.description_path = path});
    EXPECT_FALSE(watchdog.reader_waited()) << "the program waited for a writer";
    EXPECT_FALSE(read_watch.was_read());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "rtcday: " + shown + ": " + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputDescriptionFile, ::testing::ValuesIn(unreadable_cases),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// Each file a description names (the description itself, a memory file,
// the video ROM), when it is a FIFO or a device, or a link to one, is
// refused with one line before anything opens it: a writer waiting at the
// FIFO waits on, and the device is never opened. The device is the test's
// own node (the null device's numbers), made in its temporary directory.
enum class NodeKind { Fifo, Device };

struct UnopenedCase {
    const char* name;
    NodeKind kind;
    bool through_link;  // named through a symbolic link to the node
    // The description to run with, naming `named`; empty: `named` is the
    // description itself.
    std::string (*description)(const std::string& named);
    const char* where;  // what the line says after the description's path, before the name
};

void PrintTo(const UnopenedCase& c, std::ostream* out) { *out << c.name; }

std::string itself(const std::string&) { return ""; }
std::string as_memory_file(const std::string& named) {
    return nlohmann::json{{"memory", {{{"at", "3000:0000"}, {"file", named}}}}}.dump();
}
std::string as_video_rom(const std::string& named) { return nlohmann::json{{"video", {{"rom", named}}}}.dump(); }

const UnopenedCase unopened_cases[] = {
    {"DescriptionFifo", NodeKind::Fifo, false, itself, ""},
    {"DescriptionDevice", NodeKind::Device, false, itself, ""},
    {"DescriptionLinkToFifo", NodeKind::Fifo, true, itself, ""},
    {"DescriptionLinkToDevice", NodeKind::Device, true, itself, ""},
    {"MemoryFileFifo", NodeKind::Fifo, false, as_memory_file, "memory[0].file: "},
    {"MemoryFileDevice", NodeKind::Device, false, as_memory_file, "memory[0].file: "},
    {"MemoryFileLinkToFifo", NodeKind::Fifo, true, as_memory_file, "memory[0].file: "},
    {"MemoryFileLinkToDevice", NodeKind::Device, true, as_memory_file, "memory[0].file: "},
    {"VideoRomFifo", NodeKind::Fifo, false, as_video_rom, "video.rom: "},
    {"VideoRomDevice", NodeKind::Device, false, as_video_rom, "video.rom: "},
    {"VideoRomLinkToFifo", NodeKind::Fifo, true, as_video_rom, "video.rom: "},
    {"VideoRomLinkToDevice", NodeKind::Device, true, as_video_rom, "video.rom: "},
};

class DescribedNode : public ::testing::TestWithParam<UnopenedCase> {};

TEST_P(DescribedNode, RefusedWithoutBeingOpened) {
    const UnopenedCase& c = GetParam();
    const std::string directory = make_temp_directory();
    const std::string node = directory + "/node";
    if (c.kind == NodeKind::Fifo) {
        ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    } else if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        Q7_SKIP_FOR_WANT_OF(Want::InstalledAsRoot) << "mknod: only the superuser makes a device node";
    }
    std::string named = node;
    if (c.through_link) {
        named = directory + "/link";
        ASSERT_EQ(symlink(node.c_str(), named.c_str()), 0);
    }
    std::optional<BlockedFifoWriter> writer;
    if (c.kind == NodeKind::Fifo) {
        writer.emplace(node);
        ASSERT_TRUE(writer->still_blocked()) << "the writer never reached its open";
    }
    ReadWatch watch(node);

    const std::string description = c.description(named);
    const ProgramRun run = description.empty() ? run_program("rtcday", {}, {.description_path = named})
                                               : run_program("rtcday", {}, {description});
    EXPECT_FALSE(watch.was_opened());
    const std::string kind = c.kind == NodeKind::Fifo ? "a FIFO" : "a character device";
    const std::string refusal = description.empty() ? named + ": is " + kind + "\n"
                                                    : c.where + ("\"" + named + "\" is ") + kind + "\n";
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_GE(run.errors.size(), refusal.size());
    EXPECT_EQ(run.errors.substr(run.errors.size() - std::min(run.errors.size(), refusal.size())), refusal) << run.errors;
    if (writer) {
        EXPECT_TRUE(writer->still_blocked()) << "the writer went on";
        EXPECT_EQ(writer->let_go(), 0) << "the writer did not end by itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DescribedNode, ::testing::ValuesIn(unopened_cases),
                         [](const ::testing::TestParamInfo<UnopenedCase>& info) { return std::string(info.param.name); });

// A description of exactly the most bytes allowed is read; one byte more
// and it is refused unread.
TEST(BadInputDescription, OneByteOverTheBoundIsRefusedUnread) {
    const std::string path = make_temp_directory() + "/machine.json";
    const size_t most = 4 << 20;
    write_file(path, "{}" + std::string(most - 2, ' '));
    ReadWatch at_the_bound(path);
    const ProgramRun run = run_program("rtcday", {}, {.description_path = path});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(at_the_bound.was_read());

    write_file(path, "{}" + std::string(most - 1, ' '));
    ReadWatch over_it(path);
    const ProgramRun refused = run_program("rtcday", {}, {.description_path = path});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.errors, "rtcday: " + path + ": is larger than 4 MiB\n");
    EXPECT_FALSE(over_it.was_read());
}

// A ROM that cannot start is reported while the program runs; its path is
// shown escaped like a description's.
TEST(BadInputDescription, RomPathShownEscapedInTheFirmwareReport) {
    const std::string directory = make_temp_directory();
    write_file(directory + "/rom\n\x1B[2J.bin", "no signature");
    const ProgramRun run = run_program(
        "adaptid", {}, {"{\"video\": {\"rom\": \"" + directory + "/rom\\n\\u001b[2J.bin\"}}"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors.rfind("video ROM " + directory + "/rom\\x0A\\x1B[2J.bin: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.find('\x1B'), std::string::npos) << run.errors;
}
