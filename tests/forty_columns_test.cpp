// The console's width comes from the display's text mode: a display in
// mode 01h (40 by 25) gives 40-column lines, whatever else the BIOS data
// area says. Every program, as a whole process, on a virtual screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace q7test;

namespace {

struct ProgramCase {
    const char* program;
    std::vector<std::string> arguments;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.program; }

const ProgramCase programs[] = {
    {"hexpeek", {"&H600:0"}},
    {"atrset", {"*.*"}},
    {"adaptid", {}},
    {"rtcday", {}},
};

class FortyColumns : public testing::TestWithParam<ProgramCase> {};

// The snapshot of a run on a virtual screen described by `screen_keys`,
// with `memory` laid.
nlohmann::json screen_after(const ProgramCase& c, const std::string& screen_keys, const std::string& memory) {
    const std::string directory = make_temp_directory();
    write_file(directory + "/A.TXT", "a");
    const std::string description = R"({"console": {"output": "console"}, "clock": {"date": "2024-02-29"},)"
                                    R"( "drives": {"C": ")" + directory + R"("}, "memory": [)" + memory +
                                    R"(], "screen": {)" + screen_keys + R"("snapshot": ")" + directory +
                                    R"(/screen.json"}})";
    const ProgramRun run = run_program(c.program, c.arguments, {description});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    return nlohmann::json::parse(read_file(directory + "/screen.json"));
}

}  // namespace

// Mode 00h or 01h laid over an 80-column screen: the column count still
// says 80, the mode says 40, and the lines are those of a 40-column screen.
TEST_P(FortyColumns, FortyColumnModeAloneGivesFortyColumnLines) {
    const ProgramCase& c = GetParam();
    const std::string bytes = R"({"at": "0600:0000", "bytes": "0102"})";
    const nlohmann::json forty = screen_after(c, R"("columns": 40, )", bytes);
    for (const std::string mode : {"00", "01"}) {
        SCOPED_TRACE("mode " + mode + "h");
        const nlohmann::json in_mode = screen_after(c, "", bytes + R"(, {"at": "0040:0049", "bytes": ")" + mode + R"("})");
        ASSERT_EQ(in_mode.at("columns"), 80);
        const auto& rows = in_mode.at("lines");
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::string row = rows[r];
            EXPECT_EQ(row.substr(0, 40), forty.at("lines")[r].get<std::string>()) << "row " << r + 1;
            EXPECT_EQ(row.substr(40), std::string(40, ' ')) << "row " << r + 1;
        }
        EXPECT_EQ(in_mode.at("cursor"), forty.at("cursor"));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, FortyColumns, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.program); });
