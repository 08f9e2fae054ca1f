#pragma once
// What the switches ask for each of the four attributes.
#include <cstdint>
#include <optional>

#include "atrset/command_words.hpp"

enum class SwitchSetting : int16_t { Keep = 0, Add = 1, Remove = -1 };

struct SwitchSettings {
    SwitchSetting read_only = SwitchSetting::Keep;
    SwitchSetting hidden = SwitchSetting::Keep;
    SwitchSetting system = SwitchSetting::Keep;
    SwitchSetting archive = SwitchSetting::Keep;
    bool clear_all = false;       // "/-": all four are cleared
    bool switches_given = false;  // two or more words
};

// Words 2 on, each one of "/R+", "/R-", "/S+", "/S-", "/H+", "/H-", "/A+",
// "/A-" or "/-"; a later switch for an attribute replaces an earlier one.
// Empty when a word is none of them, or when the line held more words
// than the list takes.
std::optional<SwitchSettings> parse_switches(const CommandWords& words);
