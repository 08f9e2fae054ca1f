// ADAPTID end to end, as a whole process over described video firmware.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using q7test::crlf_lines;
using q7test::run_program;

namespace {

const std::string title = "Q7 Software VGA Identification Demo.";

// The adapter report as the stream shows it. A code without a text leaves
// its five blanks open; the next line end (the empty line, or the first
// line end of the VESA part) closes them.
std::string adapter_part(const std::optional<std::string>& active, const std::optional<std::string>& inactive) {
    // The five blanks are added without a line end, because the adapter text continues on the same
    // line.
    std::string text = crlf_lines({title, "", "Active Video Adapter:"}) + "     ";
    if (active) text += *active + "\r\n";
    // After an active text this first line end makes the empty line. Without a text it merely
    // closes the five blanks, so the empty line disappears.
    text += "\r\nInactive Video Adapter:\r\n     ";
    if (inactive) text += *inactive + "\r\n";
    return text;
}

// The VESA part, from its first line end.
std::string confirmed_part(const std::string& high, const std::string& low) {
    // The first empty entry is the line end that separates this part from the adapter report, or
    // closes the blanks of an inactive code without a text. Each version number is followed by a
    // blank in the stream.
    return crlf_lines({"", "VESA extensions confirmed", "", "Vesa Signature..............:  VESA",
                       "High Level Version Number...:   " + high + " ",
                       "Low Level Version Number....:   " + low + " ", "", ""});
}

const std::string not_compliant_part = crlf_lines({"", "Not VESA Compliant", "", "", ""});
// A failed call prints the not-compliant message first and the error after it, so both are
// expected.
const std::string call_failed_part = crlf_lines(
    {"", "Not VESA Compliant", "", "", "", "Error executing VESA identification.", "", ""});

const std::string vga_colour = "VGA adapter with an analog color monitor";
const std::string no_adapter = "No adapter located";

// Builds the description with codes in decimal: combination(8, 0) gives {"video": {"combination":
// {"active": 8, "inactive": 0}}}, and 0xFF is written as 255.
std::string combination(int active, int inactive) {
    return R"({"video": {"combination": {"active": )" + std::to_string(active) + R"(, "inactive": )" +
           std::to_string(inactive) + "}}}";
}

}  // namespace

// With no description given, the built-in machine has to report a colour VGA, no second adapter
// and VESA version 3.0. Other tests rely on these defaults for whatever their descriptions leave
// out.
TEST(Adaptid, BuiltInPc) {
    const auto run = run_program("adaptid", {});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, adapter_part(vga_colour, no_adapter) + confirmed_part("3", "0"));
    EXPECT_EQ(run.errors, "");
}

// The description repeats the default combination, so the arguments are the one thing that could
// change the output.
TEST(Adaptid, ArgumentsAreIgnored) {
    const auto run = run_program("adaptid", {"/?", "anything"}, {combination(8, 0)});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, adapter_part(vga_colour, no_adapter) + confirmed_part("3", "0"));
}

TEST(Adaptid, DisplayCodes) {
    // Each case is an active and inactive code with the text expected for each; nullopt means that
    // the program prints no text for that code. The pairs put codes without a text on either side
    // and on both, since each position changes the line ends differently.
    const struct {
        int active, inactive;
        std::optional<std::string> active_text, inactive_text;
    } cases[] = {
        {0xFF, 0x00, "Unknown video card", no_adapter},
        {0x00, 0x00, no_adapter, no_adapter},
        {0x01, 0x00, "MDA adapter with monochrome monitor", no_adapter},
        {0x02, 0x00, "CGA adapter with color monitor", no_adapter},
        {0x04, 0x00, "EGA adapter with EGA or multisynch monitor", no_adapter},
        {0x05, 0x00, "EGA adapter with a monochrome monitor", no_adapter},
        {0x07, 0x00, "VGA adapter with an analog monochrome monitor", no_adapter},
        {0x08, 0x00, vga_colour, no_adapter},
        {0x0C, 0x00, std::nullopt, no_adapter},          // no text, active
        {0x08, 0x03, vga_colour, std::nullopt},          // no text, inactive
        {0x06, 0xFE, std::nullopt, std::nullopt},        // neither has a text
        {0x09, 0x08, std::nullopt, vga_colour},
        {0x07, 0x07, "VGA adapter with an analog monochrome monitor",
         "VGA adapter with an analog monochrome monitor"},  // the same code twice
        {0x08, 0xFF, vga_colour, "Unknown video card"},  // BX = FF08h, negative as a word
    };
    for (const auto& c : cases) {
        const auto run = run_program("adaptid", {}, {combination(c.active, c.inactive)});
        EXPECT_EQ(run.exit_code, 0);
        // The VESA settings are left at their defaults, so that part is the same in all cases and
        // a difference points to the adapter report. The codes are streamed in decimal to identify
        // the failing case.
        EXPECT_EQ(run.output, adapter_part(c.active_text, c.inactive_text) + confirmed_part("3", "0"))
            << "active " << c.active << " inactive " << c.inactive;
    }
}

// Spells out the lines that adapter_part builds for an active code without a text, so the
// expectation does not depend on that helper.
TEST(Adaptid, CodeWithoutTextTakesThePlaceOfTheEmptyLine) {
    const auto run = run_program("adaptid", {}, {combination(0x0C, 0x00)});
    // Cuts the output just before the first "VESA". What remains still includes the VESA part's
    // opening line end, which is the final empty entry here.
    EXPECT_EQ(run.output.substr(0, run.output.find("VESA")),
              crlf_lines({title, "", "Active Video Adapter:", "     ", "Inactive Video Adapter:",
                          "     No adapter located", ""}));
}

// A null combination removes the service. The program then stops after one message, with no
// adapter or VESA part, and still exits with 0.
TEST(Adaptid, NoDisplayCombinationService) {
    const auto run = run_program("adaptid", {}, {R"({"video": {"combination": null}})"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, crlf_lines({title, "", "This test requires VGA"}));
}

TEST(Adaptid, VesaOutcomes) {
    // The version word splits into a high and a low byte, both printed in decimal: 0x1234 gives 18
    // and 52, and 512, which is 0x0200, gives 2 and 0. Among the statuses, 0x014F alone brings the
    // error message; the other failing ones give just the not-compliant part.
    const struct {
        const char* name;
        // Raw JSON pasted into the description, so it can be an object or null. Keys that an
        // object omits keep their defaults, which is why a case with just a version still has the
        // right signature.
        const char* vbe;  // the "vbe" value
        std::string part;
    } cases[] = {
        {"confirmed", R"({"version": "0x0102"})", confirmed_part("1", "2")},
        {"plain decimal, not BCD", R"({"version": "0x1234"})", confirmed_part("18", "52")},
        {"version 2.0", R"({"version": 512})", confirmed_part("2", "0")},
        {"lower-case signature", R"({"signature": "vesa"})", not_compliant_part},
        {"other signature", R"({"signature": "VBE2"})", not_compliant_part},
        {"call failed", R"({"status": "0x014F"})", call_failed_part},
        {"other status", R"({"status": "0x024F"})", not_compliant_part},
        {"status FFh", R"({"status": "0xFF4F"})", not_compliant_part},
        {"AL not 4Fh though AH is 01h", R"({"status": "0x0100"})", not_compliant_part},
        {"AL not 4Fh", R"({"status": "0x0000"})", not_compliant_part},
        {"firmware without the function", "null", not_compliant_part},
    };
    for (const auto& c : cases) {
        const auto run = run_program("adaptid", {}, {std::string(R"({"video": {"vbe": )") + c.vbe + "}}"});
        EXPECT_EQ(run.exit_code, 0) << c.name;
        // The combination is not described, so the adapter part is that of the built-in machine.
        EXPECT_EQ(run.output, adapter_part(vga_colour, no_adapter) + c.part) << c.name;
    }
}

// Inactive code 3 has no text, so the VESA part's first line end closes the five blanks and "Not
// VESA Compliant" follows on the very next line. The lines are written out in full to pin this
// down.
TEST(Adaptid, InactiveCodeWithoutTextEndsAtTheVesaPartsFirstLineEnd) {
    const std::string description = R"({"video": {"combination": {"active": 8, "inactive": 3}, "vbe": {"status": "0x014F"}}})";
    const auto run = run_program("adaptid", {}, {description});
    EXPECT_EQ(run.output, crlf_lines({title, "", "Active Video Adapter:", "     " + vga_colour, "",
                                      "Inactive Video Adapter:", "     ", "Not VESA Compliant", "", "", "",
                                      "Error executing VESA identification.", "", ""}));
}

// Sends the output to the console and checks the screen through the snapshot written at the end.
// The screen starts with old text and the cursor on row 25, so leftovers or a missing clear would
// show up in the rows compared below.
TEST(Adaptid, WholeRunOnTheScreen) {
    const std::string dir = q7test::make_temp_directory();
    const std::string description = R"({"console": {"output": "console"},
        "video": {"vbe": {"version": "0x0102"}},
        "screen": {"lines": ["old text", "more old text"], "cursor": [25, 1], "snapshot": ")" + dir +
                                    R"(/screen.json"}})";
    const auto run = run_program("adaptid", {}, {description});
    EXPECT_EQ(run.exit_code, 0);
    // Nothing may reach the standard output stream when the program writes to the screen.
    EXPECT_EQ(run.output, "");
    const auto screen = nlohmann::json::parse(q7test::read_file(dir + "/screen.json"));
    // Trailing blanks are trimmed before comparing, so the version lines lack the blank that
    // confirmed_part expects after the number.
    const std::vector<std::string> expected = {
        title, "", "Active Video Adapter:", "     " + vga_colour, "", "Inactive Video Adapter:",
        "     " + no_adapter, "", "VESA extensions confirmed", "", "Vesa Signature..............:  VESA",
        "High Level Version Number...:   1", "Low Level Version Number....:   2", "", ""};
    for (size_t r = 0; r < 25; ++r) {
        std::string line = screen.at("lines").at(r);
        // For an all-blank row find_last_not_of returns npos, and adding 1 wraps it to 0, which
        // leaves an empty line.
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, r < expected.size() ? expected[r] : "") << "row " << r + 1;
    }
    // The 15 expected lines each end with a line end, which leaves the cursor at the start of row
    // 16.
    EXPECT_EQ(screen.at("cursor"), nlohmann::json::array({16, 1}));
    // The snapshot gives attributes as two hex digits per cell, so a row of 80 cells with
    // attribute 07h is "07" repeated 80 times.
    std::string plain_row;
    for (int i = 0; i < 80; ++i) plain_row += "07";
    for (size_t r = 0; r < 25; ++r) EXPECT_EQ(screen.at("attributes").at(r), plain_row) << "row " << r + 1;
}
