#pragma once
// DOS's console device (CON): keys from the keyboard, characters written
// as a teletype onto the text screen, and what the standard handles are.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/description/machine_description.hpp"

namespace pc::dos {

void start_console_device(const MachineDescription& description);

// Whether standard handle 0 or 1 is the console rather than a file, pipe
// or other device; what the device-information query reports.
bool handle_is_console(int handle);
// The device-information word of a standard handle (DX of AX = 4400h).
uint16_t device_information(int handle);

bool console_key_waiting();
// The next key; waits for one unless no key can ever come.
std::optional<uint8_t> console_read_key();
void console_discard_keys();

// Writes bytes as a teletype does: CR to column 1, LF a line down (the
// screen scrolls at its last row), BS back a column, BEL nothing.
void console_write(const std::string& bytes);

// Writes bytes to the host's standard output or error; returns how many
// were taken (a failed write is reported as 0, never retried).
size_t host_write(int handle, const std::string& bytes);

// Test hook: while set, what would go to the host's standard output is
// appended here instead.
void capture_host_output(std::string* into);

}  // namespace pc::dos
