// Bad command lines for every program, run as whole processes: each gets
// the usage screen, a run-time error report or a normal run, never a
// crash or a message on standard error, and nothing on disk changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "atrset/command_words.hpp"
#include "support/dos_files.hpp"
#include "support/file_states.hpp"
#include "support/run_program.hpp"

using namespace q7test;

namespace {

enum class Outcome { Usage, Dump, Overflow, TypeMismatch, NoMatch, PathNotFound, Listing };

const char* hexpeek_usage = "Usage:  HEXPEEK Segment:Offset\r\n";
const char* atrset_usage = "USAGE:  ATRSET filename [/R+][/R-][/H+][/H-][/S+][/S-][/A+][/A-]\r\n";

void expect_outcome(const ProgramRun& run, Outcome outcome, const std::string& what) {
    EXPECT_EQ(run.errors, "") << what;
    switch (outcome) {
        case Outcome::Usage:
            EXPECT_EQ(run.exit_code, 0) << what;
            EXPECT_TRUE(run.output.find(hexpeek_usage) != std::string::npos ||
                        run.output.find(atrset_usage) != std::string::npos)
                << what;
            break;
        case Outcome::Dump:
            EXPECT_EQ(run.exit_code, 0) << what;
            EXPECT_NE(run.output.find(" - "), std::string::npos) << what;
            break;
        case Outcome::Overflow:
            EXPECT_EQ(run.exit_code, 255) << what;
            EXPECT_NE(run.output.find("\r\nOverflow in module HEXPEEK  at address "), std::string::npos) << what;
            break;
        case Outcome::TypeMismatch:
            EXPECT_EQ(run.exit_code, 255) << what;
            EXPECT_NE(run.output.find("\r\nType mismatch in module HEXPEEK  at address "), std::string::npos) << what;
            break;
        case Outcome::NoMatch:
            EXPECT_EQ(run.exit_code, 0) << what;
            EXPECT_NE(run.output.find("\r\nNo Files match:  \r\n\r\n"), std::string::npos) << what;
            EXPECT_EQ(run.output.find("Path Not Found"), std::string::npos) << what;
            break;
        case Outcome::PathNotFound:
            EXPECT_EQ(run.exit_code, 0) << what;
            EXPECT_NE(run.output.find("\r\nPath Not Found\r\nNo Files match:  \r\n\r\n"), std::string::npos) << what;
            break;
        case Outcome::Listing:
            EXPECT_EQ(run.exit_code, 0) << what;
            break;
    }
}

// A read-only file as DOS would leave it: its attribute text written while
// the file is still writable, since a normal user cannot set an extended
// attribute on a file of mode 0444.
void make_read_only_file(const std::string& path, size_t size, const std::string& dosattrib) {
    make_file(path, size);
    set_dosattrib(path, dosattrib);
    if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot make " + path + " read-only");
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) text += "[" + (a.size() > 40 ? a.substr(0, 40) + "...(" + std::to_string(a.size()) + ")" : a) + "]";
    return text.empty() ? "(no arguments)" : text;
}

}  // namespace

TEST(BadInputCommandLine, Hexpeek) {
    const struct {
        std::vector<std::string> arguments;
        Outcome outcome;
    } cases[] = {
        {{}, Outcome::Usage},
        {{""}, Outcome::Usage},
        {{"   "}, Outcome::Usage},
        {{"?"}, Outcome::Usage},
        {{"0:0?"}, Outcome::Usage},
        {{"B800"}, Outcome::Usage},
        {{"&HB800"}, Outcome::Usage},
        {{":"}, Outcome::Dump},
        {{"::::"}, Outcome::Dump},
        {{"1:2:3"}, Outcome::Dump},
        {{"B800:0000"}, Outcome::Dump},
        {{"xyz:abc"}, Outcome::Dump},
        {{"\xFF\x80:\xFE"}, Outcome::Dump},
        {{"1", ":", "2"}, Outcome::Dump},
        {{"\t100:200"}, Outcome::Dump},
        {{"1:2\r47104:0"}, Outcome::Dump},  // the tail ends at its carriage return
        {{"&:&"}, Outcome::Dump},
        {{"&H:&O"}, Outcome::Dump},
        {{"1e-400:0"}, Outcome::Dump},
        {{"0.00000000000000000000000000001:0"}, Outcome::Dump},
        {{"47104:0"}, Outcome::Overflow},
        {{"0:47104"}, Outcome::Overflow},
        {{"-32769:0"}, Outcome::Overflow},
        {{"32767.5:0"}, Outcome::Overflow},
        {{"&H10000:0"}, Outcome::Overflow},
        {{"&HFFFFFFFFF:0"}, Outcome::Overflow},
        {{"&O77777777777:0"}, Outcome::Overflow},
        {{"&H-1:0"}, Outcome::Overflow},
        {{"1E309:0"}, Outcome::Overflow},
        {{"1D99999999999999999999:0"}, Outcome::Overflow},
        {{"99999999999999999999999999:0"}, Outcome::Overflow},
        {{"40000%:0"}, Outcome::TypeMismatch},
        {{"40000 %:0"}, Outcome::TypeMismatch},
        {{"1.5&:0"}, Outcome::TypeMismatch},
        {{"1E3@:0"}, Outcome::TypeMismatch},
        {{"0:1.23456@"}, Outcome::TypeMismatch},
        {{"&HFFFF0%:0"}, Outcome::TypeMismatch},
        {{"&H80000000&:0"}, Outcome::TypeMismatch},
        {{std::string(123, '0') + ":1"}, Outcome::Dump},           // 125 bytes: the whole tail behind its blank
        {{std::string(124, '0') + ":47104"}, Outcome::Dump},       // cut behind the colon: the offset is empty
        {{std::string(200, '1') + ":0"}, Outcome::Usage},          // cut before its colon
        {{std::string(100000, '9') + ":0"}, Outcome::Usage},
        {std::vector<std::string>(5000, "1:1"), Outcome::Dump},    // many words, cut to 126 bytes
    };
    for (const auto& c : cases) expect_outcome(run_program("hexpeek", c.arguments), c.outcome, shown(c.arguments));
}

// Every byte value a command line can hold, in the segment and in the offset.
TEST(BadInputCommandLine, HexpeekEveryByte) {
    for (int b = 1; b < 256; ++b) {
        for (const std::string& argument : {"1" + std::string(1, char(b)) + ":2", "&H1:" + std::string(1, char(b))}) {
            const ProgramRun run = run_program("hexpeek", {argument});
            EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255) << b;
            EXPECT_EQ(run.errors, "") << b;
            EXPECT_EQ(run.output.rfind("\r\nQ7 Demo of Dumping Memory v1.0", 0), 0u) << b;
        }
    }
}

TEST(BadInputCommandLine, AtrsetChangesNothing) {
    const std::string root = make_temp_directory();
    make_file(root + "/a.txt", 3);
    make_read_only_file(root + "/b.txt", 5, "0x21");
    make_file(root + "/c.dat");
    make_directory(root + "/sub");
    const auto before = directory_states(root);
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
    const auto run = [&](const std::vector<std::string>& arguments, Outcome outcome) {
        expect_outcome(run_program("atrset", arguments, {description}), outcome, shown(arguments));
        EXPECT_EQ(directory_states(root), before) << shown(arguments);
    };

    const struct {
        std::vector<std::string> arguments;
        Outcome outcome;
    } cases[] = {
        {{}, Outcome::Usage},
        {{"   "}, Outcome::Usage},
        {{"?"}, Outcome::Usage},
        {{"*.txt", "/?"}, Outcome::Usage},
        {{"*.txt", "/X"}, Outcome::Usage},
        {{"*.txt", "R+"}, Outcome::Usage},
        {{"*.txt", "/R"}, Outcome::Usage},
        {{"*.txt", "/R+/H+"}, Outcome::Usage},
        {{"*.txt", "/R+x"}, Outcome::Usage},
        {{"*.txt", "/+"}, Outcome::Usage},
        {{"*.txt", "//"}, Outcome::Usage},
        {{"*.txt", "", "/R+"}, Outcome::Usage},  // two blanks in the tail
        {{"*.txt", " /R+"}, Outcome::Usage},
        {{"*.txt", "/R+\t/H+"}, Outcome::Usage},
        {{"*.txt", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+", "/R+"}, Outcome::Usage},
        {std::vector<std::string>(200, "/-"), Outcome::Usage},
        {{"*.txt\t/R+"}, Outcome::PathNotFound},  // one word: a directory "*.TXT<tab>" with a wildcard
        {{"*.txt", "/X\r/R+"}, Outcome::Usage},  // the tail ends at its carriage return
        {{"/R+"}, Outcome::NoMatch},              // a switch as the specification: lists, changes nothing
        {{"*.zip", "/R+"}, Outcome::NoMatch},
        {{"sub", "/R+"}, Outcome::NoMatch},       // a directory is never matched
        {{"sub\\", "/R+"}, Outcome::NoMatch},  // a directory and no file in it: no more files
        {{"nope\\*.*", "/R+"}, Outcome::PathNotFound},
        {{"Q:*.*", "/R+"}, Outcome::PathNotFound},
        {{"..\\*.*", "/R+"}, Outcome::PathNotFound},  // above the mapped drive
        {{"a.txt\\*.*", "/R+"}, Outcome::PathNotFound},
        {{"*\\*.*", "/R+"}, Outcome::PathNotFound},
        {{"\\\\*.*", "/R+"}, Outcome::PathNotFound},
        {{"C:", "/R+"}, Outcome::NoMatch},
        {{"C:\\", "/R+"}, Outcome::NoMatch},
        {{"", "/R+"}, Outcome::NoMatch},  // blanks trimmed: "/R+" is the specification
        {{std::string(65, 'A'), "/R+"}, Outcome::PathNotFound},  // longer than the 64 bytes DOS takes
        {{std::string(61, '*') + ".TXT", "/R+"}, Outcome::PathNotFound},
        {{std::string(126, 'A')}, Outcome::PathNotFound},
        {{"*.txt" + std::string(150, '*'), "/R+"}, Outcome::PathNotFound},
        {{std::string(100000, 'A'), "/R+"}, Outcome::PathNotFound},
    };
    for (const auto& c : cases) run(c.arguments, c.outcome);
}

// Every byte value as a switch letter (the real switches aside), and in a
// specification that matches none of the files.
TEST(BadInputCommandLine, AtrsetEveryByteChangesNothing) {
    const std::string root = make_temp_directory();
    make_file(root + "/a.txt", 3);
    make_read_only_file(root + "/b.txt", 5, "0x21");
    const auto before = directory_states(root);
    const std::string description = nlohmann::json{{"drives", {{"C", root}}}}.dump();
    const auto run = [&](const std::vector<std::string>& arguments, Outcome outcome) {
        expect_outcome(run_program("atrset", arguments, {description}), outcome, shown(arguments));
        EXPECT_EQ(directory_states(root), before) << shown(arguments);
    };
    for (int b = 1; b < 256; ++b) {
        const char c = char(b);
        // Code page 850's small a with a ring (A6h) reads as A: a real switch.
        if (std::string("RHSArhsa\xA6").find(c) == std::string::npos)
            run({"a.txt", std::string("/") + c + "+"}, Outcome::Usage);
        const std::string spec = std::string("Q") + c + "Q.TXT";
        const ProgramRun result = run_program("atrset", {spec, "/R+"}, {description});
        EXPECT_EQ(result.exit_code, 0) << b;
        EXPECT_EQ(result.errors, "") << b;
        EXPECT_TRUE(result.output.find("No Files match:  ") != std::string::npos ||
                    result.output.find(atrset_usage) != std::string::npos)
            << b;
        EXPECT_EQ(directory_states(root), before) << b;
    }
}

TEST(BadInputCommandLine, AdaptidAndRtcdayIgnoreTheirArguments) {
    const std::vector<std::vector<std::string>> command_lines = {
        {"?"}, {"/X", "/Y"}, {"47104:0"}, {std::string(100000, 'x')}, {"\xFF\x01\r\n"}, std::vector<std::string>(3000, "*"),
    };
    for (const char* program : {"adaptid", "rtcday"}) {
        const ProgramRun plain = run_program(program, {});
        ASSERT_EQ(plain.exit_code, 0) << program;
        for (const auto& arguments : command_lines) {
            const ProgramRun run = run_program(program, arguments);
            EXPECT_EQ(run.exit_code, 0) << program << " " << shown(arguments);
            EXPECT_EQ(run.errors, "") << program;
            EXPECT_EQ(run.output, plain.output) << program << " " << shown(arguments);
        }
    }
}

// Texts reach 32767 bytes; the splitting must hold for every length, even
// though DOS hands ATRSET at most 126.
TEST(BadInputCommandLine, WordsOfTheLongestTexts) {
    for (const size_t length : {32765u, 32766u, 32767u}) {
        for (const char* tail : {"", " /R+", "  /R+"}) {
            const std::string text = std::string(length - std::string(tail).size(), 'A') + tail;
            const CommandWords words = split_words(text);
            std::string joined;
            for (size_t i = 0; i < words.words.size(); ++i) joined += (i ? " " : "") + words.words[i];
            EXPECT_EQ(joined, text) << length << " [" << tail << "]";
            EXPECT_EQ(words.words.size(), std::string(tail).empty() ? 1u : 2u) << length << " [" << tail << "]";
        }
    }
}
