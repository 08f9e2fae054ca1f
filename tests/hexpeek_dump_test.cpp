// HEXPEEK end to end, as a whole process over described machines: the
// opening lines, the dump on the stream and on the screen, the usage
// screen and the run-time errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "hexpeek/screens.hpp"
#include "support/run_program.hpp"
#include "support/required.hpp"

using q7test::crlf_lines;
using q7test::run_program;

namespace {

const std::string title = title_line();

// The 64 bytes laid at 2345:0010 by `described_bytes`, and their dump.
const std::string described_memory =
    R"("memory": [{"at": "2345:0010", "bytes": ")"
    "00 0A FF AB 05 2A 4F 74 99 BE E3 08 2D 52 77 9C C1 E6 0B 30 55 7A 9F C4 E9 0E 33 58 7D A2 C7 EC 11 36 5B 80 A5 CA EF 14 39 5E 83 A8 CD F2 17 3C 61 86 AB D0 F5 1A 3F 64 89 AE D3 F8 1D 42 67 8C"
    R"("}])";
const std::string described_bytes = "{" + described_memory + "}";
const std::vector<std::string> described_dump = {
    "00 0A FF AB 05 2A 4F 74 - 99 BE E3 08 2D 52 77 9C ",
    "C1 E6 0B 30 55 7A 9F C4 - E9 0E 33 58 7D A2 C7 EC ",
    "11 36 5B 80 A5 CA EF 14 - 39 5E 83 A8 CD F2 17 3C ",
    "61 86 AB D0 F5 1A 3F 64 - 89 AE D3 F8 1D 42 67 8C ",
};

const std::vector<std::string> usage_lines = {
    title,
    "",
    "Usage:  HEXPEEK Segment:Offset",
    "",
    "        Segment is the memory segment",
    "        Offset is the memory offset",
    "",
    "Numbers are integer by default.  To enter a hexadecimal number,",
    "prefix the number with &H.  For example &H400 is 400 hex.",
    "",
    "HEXPEEK will then display 64 bytes starting at the given location",
    "in hexadecimal.",
    "",
};

q7test::RunOptions described(const std::string& description_json) {
    q7test::RunOptions options;
    options.description_json = description_json;
    return options;
}

std::string opening_lines() { return crlf_lines({"", title, ""}); }

// What a dump prints on the stream: the opening lines, an empty line, the
// four dump lines and an empty line.
std::string dump_output(const std::vector<std::string>& dump) {
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), dump.begin(), dump.end());
    lines.push_back("");
    return opening_lines() + crlf_lines(lines);
}

// The dump lines of a run, from the stream (lines 5 to 8). Output too
// short to hold a dump is a failure of the test, and gives four lines of
// blanks of a dump line's width, so that callers can still look into them.
std::vector<std::string> dump_of(const q7test::ProgramRun& run) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = run.output.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(run.output.substr(at, end - at));
    if (lines.size() < 9) {
        ADD_FAILURE() << "no dump in " << lines.size() << " lines of output: " << testing::PrintToString(run.output);
        return std::vector<std::string>(4, std::string(50, ' '));
    }
    return {lines.begin() + 4, lines.begin() + 8};
}

struct ScreenRun {
    q7test::ProgramRun run;
    nlohmann::json screen;
    std::string row(int r) const { return screen.at("lines").at(r - 1); }
};

// Runs hexpeek with its output on a virtual screen described by the
// members of `screen_keys` ("rows": 5, ...), and reads the snapshot.
ScreenRun run_on_screen(const std::vector<std::string>& arguments, const std::string& screen_keys = "",
                        const std::string& more_keys = "") {
    const std::string directory = q7test::make_temp_directory();
    const std::string description = R"({"console": {"output": "console"}, "screen": {)" + screen_keys +
                                    (screen_keys.empty() ? "" : ", ") + R"("snapshot": ")" + directory +
                                    R"(/screen.json"})" + more_keys + "}";
    ScreenRun result;
    result.run = run_program("hexpeek", arguments, described(description));
    result.screen = nlohmann::json::parse(q7test::read_file(directory + "/screen.json"));
    return result;
}

std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Dump lines of 64 bytes, for expectations built from known cells.
std::vector<std::string> dump_lines_of(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines(4);
    for (size_t k = 0; k < 64; ++k) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", bytes[k]);
        lines[k / 16] += pair;
        if (k % 16 == 7) lines[k / 16] += "- ";
    }
    return lines;
}

}  // namespace

TEST(Hexpeek, TitleLine) {
    ASSERT_GE(title.size(), 39u);
    EXPECT_EQ(title.substr(0, 39), "Q7 Demo of Dumping Memory v1.0         ");
    EXPECT_LE(title.size(), 80u);
}

TEST(Hexpeek, DumpsDescribedBytesOnTheStream) {
    const auto run = run_program("hexpeek", {"&H2345:&H10"}, described(described_bytes));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, dump_output(described_dump));
    EXPECT_EQ(run.errors, "");
}

TEST(Hexpeek, AddressFormsThatReachTheSameBytes) {
    const std::vector<std::vector<std::string>> arguments = {
        {"&H2345:16"}, {"&h2345:&h10"}, {"9029:&O20"}, {"9029.4:16"}, {"&H2345", ":", "16"},
        {"  9029:16  "}, {"\t9029:\t16"}, {"9029:16:99"}, {"9 029:1 6"},
        {"&H2345:16!"}, {"&H2345%:16#"}, {"90.29E2:1.6D1"}, {"&H2344:32"},
    };
    for (const auto& argument : arguments) {
        const auto run = run_program("hexpeek", argument, described(described_bytes));
        EXPECT_EQ(run.exit_code, 0) << argument[0];
        EXPECT_EQ(dump_of(run), described_dump) << argument[0];
    }
}

TEST(Hexpeek, OffsetWrapsInsideTheSegment) {
    // 3000:FFF0 to 3000:FFFF, then 3000:0000 on; 4000:0000 follows FFFFh
    // only in linear memory and must not show.
    const std::string description = R"({"memory": [
        {"at": "3000:FFF0", "bytes": "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"},
        {"at": "4000:0000", "bytes": "EE EE EE EE"},
        {"at": "3000:0000", "bytes": "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11"}]})";
    const std::vector<std::string> expected = {
        "F0 F1 F2 F3 F4 F5 F6 F7 - F8 F9 FA FB FC FD FE FF ",
        "00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F ",
        "10 11 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 ",
        "00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 ",
    };
    for (const char* argument : {"&H3000:-16", "&H3000:&HFFF0", "12288:-16.2", "&H3000:&O177760"}) {
        const auto run = run_program("hexpeek", {argument}, described(description));
        EXPECT_EQ(run.exit_code, 0) << argument;
        EXPECT_EQ(run.output, dump_output(expected)) << argument;
    }
}

TEST(Hexpeek, NegativeAndHexadecimalSegmentsAreTheSame) {
    const std::string description = R"({"memory": [{"at": "B800:0000", "bytes": "48 1F 49 1F"}]})";
    const auto hexadecimal = run_program("hexpeek", {"&HB800:0"}, described(description));
    const auto negative = run_program("hexpeek", {"-18432:0"}, described(description));
    EXPECT_EQ(dump_of(hexadecimal)[0].substr(0, 12), "48 1F 49 1F ");
    EXPECT_EQ(hexadecimal.output, negative.output);
}

TEST(Hexpeek, DescribedMemoryFiles) {
    const std::string directory = q7test::make_temp_directory();
    std::string image;
    for (int i = 0; i < 70; ++i) image += char(0xC0 + i % 16);
    q7test::write_file(directory + "/image.bin", image);
    q7test::write_file(directory + "/top.bin", std::string(8, '\x77') + std::string(8, '\x78'));
    // A file laid across the end of the first MiB goes on at address 0, as
    // bytes laid there do.
    const std::string description = R"({"memory": [{"at": "3000:0010", "file": ")" + directory +
                                    R"(/image.bin"}, {"at": "F000:FFF8", "file": ")" + directory +
                                    R"(/top.bin"}, {"at": "C000:0000", "bytes": "01 02"}]})";
    const std::string line = "C0 C1 C2 C3 C4 C5 C6 C7 - C8 C9 CA CB CC CD CE CF ";
    const auto run = run_program("hexpeek", {"&H3000:&H10"}, described(description));
    EXPECT_EQ(dump_of(run), std::vector<std::string>(4, line));

    const auto top = run_program("hexpeek", {"&HF000:&HFFF0"}, described(description));
    EXPECT_EQ(dump_of(top)[0].substr(26), "77 77 77 77 77 77 77 77 ");
    const auto vectors = run_program("hexpeek", {"0:0"}, described(description));
    EXPECT_EQ(dump_of(vectors)[0].substr(0, 26), "78 78 78 78 78 78 78 78 - ");
    EXPECT_EQ(dump_of(vectors)[0].substr(26), dump_of(run_program("hexpeek", {"0:0"}))[0].substr(26));  // vectors 2, 3 as built
    const auto rom = run_program("hexpeek", {"&HC000:0"}, described(description));
    EXPECT_EQ(dump_of(rom)[0].substr(0, 6), "01 02 ");  // laid over the ROM too
}

TEST(Hexpeek, DumpsOfTheBuiltInPc) {
    // The program segment prefix: the command tail's length at 80h, its
    // text from 81h closed by a carriage return.
    const auto psp = run_program("hexpeek", {"&HFF0:&H80"});
    EXPECT_EQ(dump_of(psp)[0], "0B 20 26 48 46 46 30 3A - 26 48 38 30 0D 00 00 00 ");

    const auto bios_data = run_program("hexpeek", {"&H40:0"});
    ASSERT_EQ(bios_data.exit_code, 0);
    const auto data_lines = dump_of(bios_data);
    EXPECT_EQ(data_lines[0].substr(0, 12), "F8 03 F8 02 ");             // COM1, COM2
    EXPECT_EQ(data_lines[1].substr(0, 24), "23 44 00 80 02 00 00 20 ");  // equipment, 640 KiB
    EXPECT_EQ(data_lines[1].substr(26, 18), "00 00 1E 00 1E 00 ");       // empty keyboard buffer

    const auto rows = run_program("hexpeek", {"&H40:&H84"});
    EXPECT_EQ(dump_of(rows)[0].substr(0, 3), "18 ");  // 25 rows less one

    if (q7test::read_file("/usr/share/seabios/bios.bin").empty()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "no system ROM image";
    const auto reset = run_program("hexpeek", {"&HF000:&HFFF0"});
    // The far jump of the reset vector, then the firmware's date as text.
    const std::string first = dump_of(reset)[0];
    EXPECT_EQ(first.substr(0, 3), "EA ");
    EXPECT_EQ(first.substr(21, 2), "2F");  // the "/" of MM/DD/YY
    const auto video = run_program("hexpeek", {"&HC000:0"});
    EXPECT_EQ(dump_of(video)[0].substr(0, 6), "55 AA ");
}

TEST(Hexpeek, DumpOnTheScreen) {
    const auto result = run_on_screen({"&H2345:&H10"}, R"("lines": ["", "", "", "", "", "", "", "", "", "", "old"])",
                                      ", " + described_memory);
    EXPECT_EQ(result.run.exit_code, 0);
    EXPECT_EQ(result.run.output, "");
    const std::vector<std::string> rows = {"", title, "", "", described_dump[0], described_dump[1],
                                           described_dump[2], described_dump[3], "", "", "old"};
    for (int r = 1; r <= int(rows.size()); ++r) EXPECT_EQ(result.row(r), padded(rows[size_t(r - 1)], 80)) << r;
    EXPECT_EQ(result.screen.at("cursor"), nlohmann::json::array({10, 1}));
}

TEST(Hexpeek, ScreenDumpShowsTheOwnTitle) {
    // Character and attribute of the first 32 cells of the title's row.
    std::vector<uint8_t> cells;
    for (size_t i = 0; i < 32; ++i) {
        cells.push_back(uint8_t(i < title.size() ? title[i] : ' '));
        cells.push_back(0x07);
    }
    const std::vector<std::string> expected = dump_lines_of(cells);

    // The title stands on row 2, whose cells begin at B800:00A0.
    const auto result = run_on_screen({"&HB800:&HA0"});
    EXPECT_EQ(result.run.exit_code, 0);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(result.row(5 + r), padded(expected[size_t(r)], 80)) << r;
}

TEST(Hexpeek, ReadsEachByteRightBeforePrintingIt) {
    // Dumping the row that the first dump line is printed on (row 5,
    // B800:0280) shows the characters of that line already printed.
    const auto result = run_on_screen({"&HB800:&H280"});
    EXPECT_EQ(result.run.exit_code, 0);
    const std::vector<std::string> expected = {
        "20 07 30 07 20 07 30 07 - 37 07 20 07 33 07 30 07 ",
        "20 07 30 07 37 07 20 07 - 32 07 30 07 20 07 30 07 ",
        "37 07 20 07 33 07 30 07 - 20 07 30 07 37 07 20 07 ",
        "2D 07 20 07 33 07 37 07 - 20 07 30 07 37 07 20 07 ",
    };
    for (int r = 0; r < 4; ++r) EXPECT_EQ(result.row(5 + r), padded(expected[size_t(r)], 80)) << r;
}

TEST(Hexpeek, FortyColumnScreenStartsNewLinesWhereItemsNoLongerFit) {
    const auto result = run_on_screen({"&H2345:&H10"}, R"("columns": 40)", ", " + described_memory);
    EXPECT_EQ(result.run.exit_code, 0);
    const std::vector<std::string> rows = {
        "",
        title.substr(0, 40),
        title.substr(40),
        "",
        "",
        "00 0A FF AB 05 2A 4F 74 - 99 BE E3 08 2D",
        " 52 77 9C ",
        "C1 E6 0B 30 55 7A 9F C4 - E9 0E 33 58 7D",
        " A2 C7 EC ",
        "11 36 5B 80 A5 CA EF 14 - 39 5E 83 A8 CD",
        " F2 17 3C ",
        "61 86 AB D0 F5 1A 3F 64 - 89 AE D3 F8 1D",
        " 42 67 8C ",
        "",
    };
    for (int r = 1; r <= int(rows.size()); ++r) EXPECT_EQ(result.row(r), padded(rows[size_t(r - 1)], 40)) << r;
    EXPECT_EQ(result.screen.at("cursor"), nlohmann::json::array({15, 1}));
}

TEST(Hexpeek, UsageScreenReplacesTheOpeningLines) {
    const std::vector<std::vector<std::string>> arguments = {{}, {"?"}, {"0:0?"}, {"100"}, {"B800"}, {"   "},
                                                             {"&HB800"}, {"?:0"}};
    for (const auto& argument : arguments) {
        const std::string shown = argument.empty() ? "(none)" : argument[0];
        const auto result = run_on_screen(argument, R"("lines": ["old 1", "old 2"], "cursor": [3, 1])");
        EXPECT_EQ(result.run.exit_code, 0) << shown;
        for (int r = 1; r <= 25; ++r) {
            const std::string text = r <= int(usage_lines.size()) ? usage_lines[size_t(r - 1)] : "";
            EXPECT_EQ(result.row(r), padded(text, 80)) << shown << " row " << r;
        }
        EXPECT_EQ(result.screen.at("cursor"), nlohmann::json::array({14, 1})) << shown;

        // On the stream the screen is cleared, but the opening lines already
        // written stay in front of the usage text.
        const auto stream = run_program("hexpeek", argument);
        EXPECT_EQ(stream.exit_code, 0) << shown;
        EXPECT_EQ(stream.output, opening_lines() + crlf_lines(usage_lines)) << shown;
    }
}

TEST(Hexpeek, RunTimeErrorsAfterTheOpeningLines) {
    const struct {
        const char* argument;
        const char* message;
    } cases[] = {
        {"47104:0", "Overflow"},          {"&H10000:0", "Overflow"},     {"&HFFFF&:0", "Overflow"},
        {"&H-1:0", "Overflow"},           {"32767.5:0", "Overflow"},     {"1E5:0", "Overflow"},
        {"1E400:0", "Overflow"},          {"0:65536", "Overflow"},       {"0:&H100000000", "Overflow"},
        {"40000%:0", "Type mismatch"},    {"40000 %:0", "Type mismatch"}, {"1.5&:0", "Type mismatch"},
        {"0:&H10000%", "Type mismatch"},  {"1E2@:0", "Type mismatch"},
        // The segment is read completely before the offset.
        {"40000:&H10000", "Overflow"},    {"1.5&:&H10000", "Type mismatch"}, {"1:40000%:3", "Type mismatch"},
    };
    const std::regex report("\r\n(Overflow|Type mismatch) in module HEXPEEK  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    for (const auto& c : cases) {
        const auto run = run_program("hexpeek", {c.argument});
        EXPECT_EQ(run.exit_code, 255) << c.argument;
        ASSERT_EQ(run.output.substr(0, opening_lines().size()), opening_lines()) << c.argument;
        const std::string rest = run.output.substr(opening_lines().size());
        EXPECT_TRUE(std::regex_match(rest, report)) << c.argument << ": " << rest;
        EXPECT_EQ(rest.substr(2, std::string(c.message).size() + 4), std::string(c.message) + " in ") << c.argument;
    }
}

// The key prompt follows the report on the screen only when the keys come
// from the console: with standard input redirected the run ends at once.
TEST(Hexpeek, RunTimeErrorOnTheScreenPromptsForAKeyFromTheConsoleOnly) {
    const struct {
        const char* input;
        bool prompts;
    } cases[] = {{"console", true}, {"redirected", false}};
    for (const auto& c : cases) {
        const std::string directory = q7test::make_temp_directory();
        const std::string description = R"({"console": {"output": "console", "input": ")" + std::string(c.input) +
                                        R"("}, "keyboard": "x", "screen": {"snapshot": ")" + directory +
                                        R"(/screen.json"}})";
        const auto run = run_program("hexpeek", {"47104:0"}, described(description));
        EXPECT_EQ(run.exit_code, 255) << c.input;
        EXPECT_EQ(run.output, "") << c.input;
        const auto screen = nlohmann::json::parse(q7test::read_file(directory + "/screen.json"));
        const auto row = [&](int r) { return std::string(screen.at("lines").at(r - 1)); };
        EXPECT_EQ(row(2), padded(title, 80)) << c.input;
        EXPECT_EQ(row(4), padded("", 80)) << c.input;
        EXPECT_EQ(row(5).substr(0, 39), "Overflow in module HEXPEEK  at address ") << c.input;
        EXPECT_EQ(row(6), padded("", 80)) << c.input;
        EXPECT_EQ(row(7), padded(c.prompts ? "Press any key to return to system" : "", 80)) << c.input;
        for (int r = 8; r <= 25; ++r) EXPECT_EQ(row(r), padded("", 80)) << c.input << " row " << r;  // no dump
        // The cursor stands below the last line written.
        EXPECT_EQ(screen.at("cursor"), nlohmann::json::array({c.prompts ? 8 : 6, 1})) << c.input;
    }
}
