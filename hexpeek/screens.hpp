#pragma once
// The program's fixed texts: the opening lines and the usage screen.
#include <string>

std::string title_line();

// An empty line, the title line, an empty line; the screen is not cleared.
void print_banner();

// Clears the screen, prints how to call the program and ends it.
[[noreturn]] void show_usage_screen();
