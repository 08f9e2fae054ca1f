#pragma once
// The screen as a JSON file, for a description that asks for one.
#include <string>

namespace pc {

// Writes size, cursor, lines and attributes of the screen to `path`.
void write_screen_snapshot(const std::string& path);

}  // namespace pc
