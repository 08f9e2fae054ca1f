// RTCDAY end to end, as a whole process over described machines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>

#include "support/run_program.hpp"

using q7test::crlf_lines;
using q7test::run_program;

namespace {

// Shared by the stream and screen tests; it heads the dead battery message as well as the date.
const char* const title = "Q7 Demo of reading the RTC Date using interrupts";

// The parts are strings, not numbers, because a register byte that is not valid BCD prints as
// three or four digits.
std::string date_lines(const std::string& century, const std::string& year, const std::string& month,
                       const std::string& day) {
    return crlf_lines({title, "Century.....:  " + century, "Year........:  " + year,
                       "Month.......:  " + month, "Day.........:  " + day});
}

// Both values end up as quoted JSON strings, as in {"clock": {"cx": "0x1999", "dx": "0x0101"}}.
std::string clock_registers(const char* cx, const char* dx) {
    return std::string(R"({"clock": {"cx": ")") + cx + R"(", "dx": ")" + dx + R"("}})";
}

}  // namespace

TEST(Rtcday, DateOnTheStream) {
    const auto run = run_program("rtcday", {}, {R"({"clock": {"date": "2024-12-31"}})"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, date_lines("20", "24", "12", "31"));
    EXPECT_EQ(run.errors, "");
}

TEST(Rtcday, RegisterBytesAsTheirBcdDigits) {
    // Century and year are the high and low bytes of cx, month and day those of dx. Each half byte
    // prints as a decimal number of its own, so 0x1A gives 1 and 10, "110", and 0xFF gives 15 and
    // 15, "1515".
    const struct {
        const char *cx, *dx;
        const char *century, *year, *month, *day;
    } cases[] = {
        {"0x1999", "0x0101", "19", "99", "01", "01"},
        {"0x9920", "0x0101", "99", "20", "01", "01"},  // top bit set: no sign
        {"0x0A1A", "0xA0FF", "010", "110", "100", "1515"},
        {"0x0000", "0x0000", "00", "00", "00", "00"},
    };
    for (const auto& c : cases) {
        const auto run = run_program("rtcday", {}, {clock_registers(c.cx, c.dx)});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, date_lines(c.century, c.year, c.month, c.day)) << c.cx << " " << c.dx;
    }
}

TEST(Rtcday, DeadBattery) {
    // The two arguments must make no difference to the output.
    const auto run = run_program("rtcday", {"whatever", "follows"}, {R"({"clock": {"stopped": true}})"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, crlf_lines({title, "ERROR:  RTC reports a dead battery."}));
}

TEST(Rtcday, ScreenAfterARun) {
    const std::string dir = q7test::make_temp_directory();
    // The old text and a cursor away from the top left show that the run clears the screen and
    // starts at row 1.
    const std::string description = R"({"clock": {"date": "2024-12-31"}, "console": {"output": "console"},
        "screen": {"lines": ["old text"], "cursor": [12, 7], "snapshot": ")" + dir + R"(/screen.json"}})";
    const auto run = run_program("rtcday", {}, {description});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "");  // everything went to the screen
    const auto screen = nlohmann::json::parse(q7test::read_file(dir + "/screen.json"));
    // Rows count from 1 here but from 0 in the JSON. On a blank row the search gives npos, and
    // adding 1 wraps it to 0, so the result is empty.
    const auto row = [&](int r) {
        std::string text = screen.at("lines").at(r - 1);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row(1), title);
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), "Century.....:  20");
    EXPECT_EQ(row(7), "Day.........:  31");
    EXPECT_EQ(row(8), "");
    EXPECT_EQ(screen.at("cursor"), nlohmann::json::array({8, 1}));
    EXPECT_EQ(screen["columns"], 80);
    EXPECT_EQ(screen["rows"], 25);
    // A row of attributes is one string with two hex digits per column, 160 characters for 80
    // columns.
    std::string plain_row;
    for (int i = 0; i < 80; ++i) plain_row += "07";
    EXPECT_EQ(screen.at("attributes").at(0), plain_row);
}

TEST(Rtcday, DeadBatteryOnTheScreenLeavesTwoLines) {
    const std::string dir = q7test::make_temp_directory();
    const std::string description = R"({"clock": {"stopped": true}, "console": {"output": "console"},
        "screen": {"snapshot": ")" + dir + R"(/screen.json"}})";
    const auto run = run_program("rtcday", {}, {description});
    EXPECT_EQ(run.exit_code, 0);
    const auto screen = nlohmann::json::parse(q7test::read_file(dir + "/screen.json"));
    // The message is 35 characters long; what follows it on the row is not compared.
    EXPECT_EQ(std::string(screen.at("lines").at(1)).substr(0, 35), "ERROR:  RTC reports a dead battery.");
    EXPECT_EQ(screen.at("cursor"), nlohmann::json::array({3, 1}));
}

TEST(Rtcday, HostDateByDefault) {
    const auto run = run_program("rtcday", {});
    EXPECT_EQ(run.exit_code, 0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    EXPECT_NE(run.output.find(std::string("Day.........:  ") + day + "\r\n"), std::string::npos) << run.output;
}

TEST(Rtcday, ClosedPipeDoesNotKillTheProgram) {
    // The reader is gone before anything is written: every write fails.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Closed before the fork, so that the child inherits no read end that would keep the pipe
    // alive.
    close(fds[0]);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        setsid();
        // Replaces any machine description inherited from the environment of the test.
        setenv("Q7_MACHINE", "", 1);
        execl(Q7_BIN_DIR "/rtcday", "rtcday", nullptr);
        // Reached only if execl fails; 127 then fails the exit status check, and _exit skips the
        // exit handlers copied from the test process.
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by SIGPIPE would fail here, since it would not have exited by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
