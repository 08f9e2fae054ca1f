// The command text as the memory dump reads it: from the command tail in
// the program segment prefix, in capitals, without blanks at its ends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/command_text.hpp"
#include "support/machine_fixture.hpp"

namespace {

class CommandText : public q7test::MachineFixture {};

TEST_F(CommandText, FromTheCommandTail) {
    const struct {
        std::vector<std::string> arguments;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{"   "}, ""},
        {{"/r+"}, "/R+"},
        {{"&hb800:0"}, "&HB800:0"},
        {{"  100:200  "}, "100:200"},
        {{"\t100:200"}, "\t100:200"},       // a tab is no blank
        {{"a  b", "c"}, "A  B C"},          // blanks between words stay
        {{"ab\rcd"}, "AB"},                 // the tail ends at its first CR
        {{"\x82t\xE9"}, "\x90T\xE9"},       // e acute becomes its capital; E9h is one already
        {{"\xD0\xD5\x98\xA6\xA7"}, "\xD0\xD5YAO"},
        {{std::string(200, 'x')}, std::string(125, 'X')},  // a tail holds 126 bytes, its blank included
    };
    for (const auto& c : cases) {
        boot("{}", c.arguments);
        EXPECT_EQ(read_command_text(), c.text) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(read_command_text(), c.text) << "the same text on every call";
    }
}

TEST(CommandTextCapitals, CodePage850) {
    // Small letters of code page 850 and their capitals; D0h and D5h have
    // none of their own, 98h, A6h and A7h become plain letters.
    const std::map<unsigned, unsigned> capitals = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
        {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
        {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
        {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
        {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
        {0xE7, 0xE8}, {0xEC, 0xED},
    };
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned expected = byte;
        if (byte >= 'a' && byte <= 'z') expected = byte - 'a' + 'A';
        if (const auto found = capitals.find(byte); found != capitals.end()) expected = found->second;
        EXPECT_EQ(unsigned(capital_cp850(static_cast<unsigned char>(byte))), expected) << std::hex << byte;
    }
}

}  // namespace
