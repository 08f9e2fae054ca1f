#pragma once
// The opening lines with the column header, and the usage screen.
#include <string>

extern const std::string title_line;

void print_banner();

// Clears the screen, shows how to call the program, and ends it.
[[noreturn]] void show_usage_screen();
