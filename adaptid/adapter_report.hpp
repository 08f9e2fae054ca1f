#pragma once
// The display combination report: which adapters and monitors the video
// firmware says are attached.
#include <cstdint>
#include <optional>
#include <string>

// The text for a display combination code, or none for a code without one.
std::optional<std::string> adapter_description(int16_t code);

// Asks the firmware for the display combination. Without the service it
// says so and ends the program; otherwise it prints the active and the
// inactive adapter.
void report_adapters();
