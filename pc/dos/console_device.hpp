#pragma once
// DOS's console device (CON): keys from the keyboard, characters written
// as a teletype onto the text screen (through the display, as every
// native writer of the screen), and what the standard handles are.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "pc/description/machine_description.hpp"

namespace pc {
class Display;
}

namespace pc::dos {

// Where keys come from and what the standard handles are, for one run.
class ConsoleDevice {
public:
    // When the display is the user's controlling terminal, its keys are
    // the keyboard's.
    ConsoleDevice(const MachineDescription& description, Display& display);

    // Whether standard handle 0 or 1 is the console rather than a file,
    // pipe or other device; what the device-information query reports.
    bool handle_is_console(int handle) const;
    // The device-information word of a standard handle (DX of AX = 4400h).
    uint16_t device_information(int handle) const;
    bool key_waiting();
    // The next key; waits for one unless no key can ever come.
    std::optional<uint8_t> read_key();
    // Writes bytes as a teletype does: CR to column 1, LF a line down (the
    // screen scrolls at its last row), BS back a column, BEL nothing.
    void teletype(const std::string& bytes);

    // While set, what would go to the host's standard output is appended
    // here instead (the build's recorder, which prints nothing, and tests).
    void capture_host_output(std::string* into) { host_output_capture_ = into; }
    // Writes bytes to the host's standard output or error; returns how
    // many were taken (a failed write is reported as 0, never retried).
    size_t host_write(int handle, const std::string& bytes);

private:
    void line_feed(uint8_t& row, uint8_t rows);

    Display& display_;
    enum class KeySource { Described, Terminal, None };
    KeySource key_source_ = KeySource::None;
    std::deque<uint8_t> described_keys_;
    bool console_handle_[2] = {false, false};
    bool character_device_[2] = {false, false};
    std::string* host_output_capture_ = nullptr;
};

}  // namespace pc::dos
