#pragma once
// DOS's console device (CON): keys from the keyboard, characters written
// as a teletype onto the text screen, what the standard handles are, and
// the screen operations a program's runtime uses to place text directly.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "pc/description/machine_description.hpp"

namespace pc::dos {

// Where keys come from and what the standard handles are, for one run.
class ConsoleDevice {
public:
    // `on_terminal`: the display is the user's terminal, whose keys are
    // the keyboard's.
    ConsoleDevice(const MachineDescription& description, bool on_terminal);

    bool handle_is_console(int handle) const;
    uint16_t device_information(int handle) const;
    bool key_waiting();
    std::optional<uint8_t> read_key();

    // Test hook: while set, what would go to the host's standard output is
    // appended here instead.
    void capture_host_output(std::string* into) { host_output_capture_ = into; }
    size_t host_write(int handle, const std::string& bytes);

private:
    enum class KeySource { Described, Terminal, None };
    KeySource key_source_ = KeySource::None;
    std::deque<uint8_t> described_keys_;
    bool console_handle_[2] = {false, false};
    bool character_device_[2] = {false, false};
    std::string* host_output_capture_ = nullptr;
};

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

// The screen operations, 1-based: a character with its attribute into a
// cell, rows top+1..bottom moved up one (row bottom blanked), rows
// blanked, the cursor placed, shown or hidden. Each changes video memory
// and the BIOS data area only; console_show then has the display show
// them, as a program does once an operation of its own is complete.
void console_put_character(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
void console_scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute);
void console_clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute);
void console_place_cursor(uint8_t row, uint8_t column);
void console_show_cursor(bool visible);
void console_show();

// Writes bytes to the host's standard output or error; returns how many
// were taken (a failed write is reported as 0, never retried).
size_t host_write(int handle, const std::string& bytes);

}  // namespace pc::dos
