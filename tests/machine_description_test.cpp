// Machine descriptions: what is accepted, and the one-line message for
// what is not.
#include <gtest/gtest.h>

#include "pc/description/machine_description.hpp"
#include "support/run_program.hpp"

namespace {

std::optional<pc::MachineDescription> parse(const std::string& text, std::string& message) {
    pc::DescriptionError error;
    auto description = pc::parse_machine_description(text, "m.json", error);
    message = error.message;
    return description;
}

}  // namespace

TEST(MachineDescription, RejectsWhatItCannotUse) {
    const struct {
        const char* json;
        const char* says;  // part of the message
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "must be an object"},
        {R"({"screne": {}})", "unknown key \"screne\""},
        {R"({"screen": {"columns": 60}})", "must be 80 or 40"},
        {R"({"screen": {"rows": 1}})", "out of range"},
        {R"({"screen": {"rows": 300}})", "out of range"},
        {R"({"screen": {"cursor": [26, 1]}})", "out of range"},
        {R"({"screen": {"cursor": [1]}})", "[row, column]"},
        {R"({"screen": {"lines": ["€"]}})", "character set"},
        {R"({"screen": {"columns": "80"}})", "integer or a string \"0x...\""},
        {R"({"console": {"output": "file"}})", "\"console\" or \"redirected\""},
        {R"({"clock": {"date": "2024-02-30"}})", "YYYY-MM-DD"},
        {R"({"clock": {"date": "2024-1-1"}})", "YYYY-MM-DD"},
        {R"({"clock": {"cx": "0x10000"}})", "out of range"},
        {R"({"clock": {"cx": -1}})", "out of range"},
        {R"({"clock": {"date": "2024-01-01", "stopped": true}})", "exactly one"},
        {R"({"clock": {"stopped": false}})", "must be true"},
        {R"({"memory": [{"at": "B800", "bytes": "00"}]})", "SSSS:OOOO"},
        {R"({"memory": [{"at": "B800:0", "bytes": "0"}]})", "hex pairs"},
        {R"({"memory": [{"at": "B800:0", "file": "/nonexistent/q7"}]})", "cannot read"},
        {R"({"memory": [{"at": "B800:0"}]})", "one of \"bytes\" or \"file\""},
        {R"({"video": {"vbe": {"signature": "VES"}}})", "4 characters"},
        {R"({"video": {"rom": "/nonexistent/rom.bin"}})", "cannot read"},
        {R"({"drives": {"CD": "/tmp"}})", "not a drive letter"},
        {R"({"directory": "SUB"})", "drive and path"},
        {R"({"faults": {"set_attributes": {"A.TXT": "five"}}})", "integer"},
        {R"({"keyboard": 5})", "must be a string"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(parse(c.json, message)) << c.json;
        EXPECT_EQ(message.rfind("m.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.json << " -> " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(MachineDescription, ReadsEveryKey) {
    std::string message;
    const auto d = parse(R"({
        "screen": {"columns": 40, "rows": "0x32", "cursor": [3, 4], "lines": ["A░"], "snapshot": "/tmp/s"},
        "console": {"output": "redirected", "input": "console"},
        "keyboard": "xy",
        "clock": {"cx": "0x2024", "dx": 4657},
        "memory": [{"at": "B800:0010", "bytes": "41 4243"}],
        "video": {"combination": null, "vbe": {"status": "0x014F"}},
        "drives": {"c": "/tmp"}, "directory": "C:\\SUB",
        "faults": {"set_attributes": {"a.txt": 5}}})",
                         message);
    ASSERT_TRUE(d) << message;
    EXPECT_EQ(d->screen->columns, 40);
    EXPECT_EQ(d->screen->rows, 50);
    EXPECT_EQ(d->screen->lines[0], "A\xB0");
    EXPECT_EQ(d->console.output, pc::StreamKind::Redirected);
    EXPECT_EQ(d->clock->cx, 0x2024);
    EXPECT_EQ(d->clock->dx, 4657);
    EXPECT_EQ(d->memory[0].address, 0xB8010u);
    EXPECT_EQ(d->memory[0].bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
    ASSERT_TRUE(d->video->combination.has_value());
    EXPECT_FALSE(d->video->combination->has_value());  // firmware without the service
    EXPECT_EQ((*d->video->vbe)->status, 0x014F);
    EXPECT_EQ((*d->video->vbe)->signature, "VESA");
    EXPECT_EQ(d->drives.at('C'), "/tmp");
    EXPECT_EQ(d->set_attributes_faults.at("A.TXT"), 5);
}

TEST(MachineDescription, BadFileStopsTheProgramBeforeItStarts) {
    const auto run = q7test::run_program("rtcday", {}, {R"({"clock": {"date": "tomorrow"}})"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("machine.json: clock.date: must be a date"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
}
