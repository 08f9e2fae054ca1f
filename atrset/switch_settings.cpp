/*
 * Turns the words after the file specification into one setting per attribute. Words are compared
 * exactly, so a lower-case "/r+" is refused here, and one unknown word discards the whole result
 * before any file is touched.
 */
#include "atrset/switch_settings.hpp"

std::optional<SwitchSettings> parse_switches(const CommandWords& words) {
    if (words.too_many) return std::nullopt;
    SwitchSettings settings;
    for (size_t i = 1; i < words.words.size(); ++i) {
        const std::string& word = words.words[i];
        if (word == "/R+") settings.read_only = SwitchSetting::Add;
        else if (word == "/R-") settings.read_only = SwitchSetting::Remove;
        else if (word == "/S+") settings.system = SwitchSetting::Add;
        else if (word == "/S-") settings.system = SwitchSetting::Remove;
        else if (word == "/H+") settings.hidden = SwitchSetting::Add;
        else if (word == "/H-") settings.hidden = SwitchSetting::Remove;
        else if (word == "/A+") settings.archive = SwitchSetting::Add;
        else if (word == "/A-") settings.archive = SwitchSetting::Remove;
        else if (word == "/-") settings.clear_all = true;
        else return std::nullopt;
    }
    // Word 1 is the specification, so a second word means that at least one switch was accepted.
    settings.switches_given = words.words.size() >= 2;
    return settings;
}
