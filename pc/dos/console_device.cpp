/*
 * Connects DOS's console to the host: the constructor settles once what handles 0 and 1 are and
 * where keys come from, and the later queries and key reads go by those choices. Screen output and
 * host output are separate paths: teletype draws through the display, while host_write sends bytes
 * to a host handle or into the capture string.
 */
#include "pc/dos/console_device.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/layout.hpp"
#include "pc/screen/display.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::dos {

namespace {


bool host_handle_is_terminal(int handle) { return isatty(handle) == 1; }

bool host_handle_is_character_device(int handle) {
    struct stat status{};
    return fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

using layout::plain_attribute;

}  // namespace

ConsoleDevice::ConsoleDevice(const MachineDescription& description, Display& display) : display_(display) {
    // A stream kind given in the description wins over what the host handle really is; the host is
    // asked only where none is given.
    console_handle_[0] = description.console.input ? *description.console.input == StreamKind::Console
                                                   : host_handle_is_terminal(0);
    console_handle_[1] = description.console.output ? *description.console.output == StreamKind::Console
                                                    : host_handle_is_terminal(1);
    // A handle described as the console counts as a character device even when the host has a file
    // or pipe there.
    for (int h = 0; h < 2; ++h) character_device_[h] = console_handle_[h] || host_handle_is_character_device(h);
    // A described keyboard takes precedence over the terminal even when its key list is empty;
    // reads then return nothing instead of waiting.
    if (description.keyboard) {
        key_source_ = KeySource::Described;
        described_keys_.assign(description.keyboard->begin(), description.keyboard->end());
    } else if (display.takes_keys()) {
        key_source_ = KeySource::Terminal;
    }  // else a described or headless machine never waits
}

bool ConsoleDevice::handle_is_console(int handle) const {
    return handle >= 0 && handle <= 1 && console_handle_[handle];
}

uint16_t ConsoleDevice::device_information(int handle) const {
    // Handle 2 answers as handle 1 does. The arrays hold two elements, so the caller must pass 0,
    // 1 or 2.
    const int h = handle == 2 ? 1 : handle;
    if (console_handle_[h]) return h == 0 ? 0x80D1 : 0x80D2;  // character device, console in / out
    if (character_device_[h]) return 0x8084;                  // another character device (NUL, a line)
    return 0x0002;                                             // a file on drive C:
}

bool ConsoleDevice::key_waiting() {
    switch (key_source_) {
        case KeySource::Described: return !described_keys_.empty();
        case KeySource::Terminal: return display_.key_waiting();
        case KeySource::None: return false;
    }
    return false;
}

std::optional<uint8_t> ConsoleDevice::read_key() {
    switch (key_source_) {
        case KeySource::Described: {
            if (described_keys_.empty()) return std::nullopt;
            const uint8_t key = described_keys_.front();
            described_keys_.pop_front();
            return key;
        }
        case KeySource::Terminal: return display_.read_key();
        case KeySource::None: return std::nullopt;
    }
    return std::nullopt;
}

void ConsoleDevice::line_feed(uint8_t& row, uint8_t rows) {
    // Rows count from 1. On the last row the text scrolls up and the row stays as it is, so the
    // cursor never leaves the screen.
    if (row < rows) {
        ++row;
        return;
    }
    display_.scroll_up(1, rows, plain_attribute);
}

void ConsoleDevice::teletype(const std::string& bytes) {
    const ScreenSize size = display_.screen().size();
    uint8_t row = 1, column = 1;
    display_.screen().hardware_cursor(row, column);
    for (const char byte : bytes) {
        const uint8_t c = uint8_t(byte);
        if (c == '\r') {
            column = 1;
        } else if (c == '\n') {
            line_feed(row, size.rows);
        } else if (c == 0x08) {
            // Backspace only moves the cursor: the character there stays, and column 1 is never
            // crossed to the row above.
            if (column > 1) --column;
        } else if (c == 0x07) {
            // the bell: nothing to show
        } else {
            display_.put_character(row, column, c, plain_attribute);
            // The wrap comes at once, not with the next character: on 80 columns, a character
            // written in column 80 of the last row already scrolls the screen.
            if (++column > size.columns) {
                column = 1;
                line_feed(row, size.rows);
            }
        }
    }
    display_.place_cursor(row, column);
    display_.show();
}

size_t ConsoleDevice::host_write(int handle, const std::string& bytes) {
    // Only handle 1 is captured; bytes for handle 2 still reach the host.
    if (host_output_capture_ && handle == 1) {
        host_output_capture_->append(bytes);
        return bytes.size();
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop continues from what is done. An
        // interrupted write is tried again; another failure, or a write of nothing, ends it with
        // the count so far.
        const ssize_t put = write(handle, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += size_t(put);
    }
    return done;
}

}  // namespace pc::dos
