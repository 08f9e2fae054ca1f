// Any bytes as ATRSET's command text: split into at most ten words that
// give the text back, and switch settings exactly as the words ask, or
// the usage screen; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "atrset/command_words.hpp"
#include "atrset/switch_settings.hpp"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

std::string joined(const CommandWords& words) {
    std::string text;
    for (size_t i = 0; i < words.words.size(); ++i) text += (i ? " " : "") + words.words[i];
    return text;
}

// What the nine switches ask, worked out word by word from the end.
struct Expected {
    bool valid = true;
    SwitchSettings settings;
};

Expected expected_settings(const CommandWords& words) {
    Expected expected;
    if (words.too_many) expected.valid = false;
    bool decided[4] = {false, false, false, false};
    SwitchSetting* fields[4] = {&expected.settings.read_only, &expected.settings.hidden, &expected.settings.system,
                                &expected.settings.archive};
    for (size_t i = words.words.size(); i-- > 1;) {
        const std::string& w = words.words[i];
        if (w == "/-") {
            expected.settings.clear_all = true;
            continue;
        }
        const std::string letters = "RHSA";
        const size_t letter = w.size() == 3 && w[0] == '/' ? letters.find(w[1]) : std::string::npos;
        if (letter == std::string::npos || (w[2] != '+' && w[2] != '-')) {
            expected.valid = false;
            continue;
        }
        if (!decided[letter]) *fields[letter] = w[2] == '+' ? SwitchSetting::Add : SwitchSetting::Remove;
        decided[letter] = true;
    }
    expected.settings.switches_given = words.words.size() >= 2;
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CommandWords words = split_words(text);

    check(!words.words.empty() && words.words.size() <= size_t(max_command_words));
    if (words.too_many) {
        check(words.words.size() == size_t(max_command_words));
        check(text.compare(0, joined(words).size() + 1, joined(words) + " ") == 0);
    } else {
        check(joined(words) == text);
    }
    for (const std::string& word : words.words) {
        // Only single blanks separate: a word holds a blank at its start, if anywhere.
        check(word.find(' ', 1) == std::string::npos);
        const bool trimmed = !text.empty() && text.front() != ' ' && text.back() != ' ';
        if (trimmed) check(!word.empty());
    }

    const std::optional<SwitchSettings> settings = parse_switches(words);
    const Expected expected = expected_settings(words);
    check(settings.has_value() == expected.valid);
    if (settings) {
        check(settings->read_only == expected.settings.read_only);
        check(settings->hidden == expected.settings.hidden);
        check(settings->system == expected.settings.system);
        check(settings->archive == expected.settings.archive);
        check(settings->clear_all == expected.settings.clear_all);
        check(settings->switches_given == expected.settings.switches_given);
    }
    return 0;
}
