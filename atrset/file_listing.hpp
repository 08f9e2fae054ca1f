#pragma once
// The file search: one line per matching file with its name, size and
// previous and new attribute letters, and the attribute change that the
// switches ask for.
#include <cstdint>
#include <string>

#include "atrset/switch_settings.hpp"

// "R", "H", "S", "A" for each bit value that is not 0, in that order.
std::string attribute_letters(int16_t r, int16_t h, int16_t s, int16_t a);

// The specification's drive and directory: its bytes up to and including
// the last "\", "/" or ":"; empty when it names neither.
std::string directory_prefix(const std::string& spec);

// Lists every file that matches `spec`, changes its attributes when
// switches were given, and ends the program.
[[noreturn]] void list_and_update(const std::string& spec, const SwitchSettings& settings);
