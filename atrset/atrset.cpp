// ATRSET: lists the files that match a DOS file specification with their
// size and attributes, and sets or clears read-only, hidden, system and
// archive on all of them as its switches ask.
#include <optional>
#include <string>

#include "atrset/command_words.hpp"
#include "atrset/file_listing.hpp"
#include "atrset/screens.hpp"
#include "atrset/switch_settings.hpp"
#include "common/command_text.hpp"
#include "common/program.hpp"

const char module_name[9] = "ATRSET  ";

void program_main() {
    print_banner();
    const std::string text = read_command_text();
    if (text.empty() || text.find('?') != std::string::npos) show_usage_screen();
    const CommandWords words = split_words(text);
    const std::optional<SwitchSettings> settings = parse_switches(words);
    if (!settings) show_usage_screen();
    list_and_update(words.words[0], *settings);
}
