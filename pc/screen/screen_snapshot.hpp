#pragma once
// The screen as a JSON file, for a description that asks for one.
#include <string>

namespace pc {

// Writes size, cursor, lines and attributes of the screen to `path`.
// Empty when written; else what went wrong ("cannot be written: <reason>").
std::string write_screen_snapshot(const std::string& path);

}  // namespace pc
