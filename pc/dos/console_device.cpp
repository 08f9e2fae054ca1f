#include "pc/dos/console_device.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "pc/screen/screen_setup.hpp"
#include "pc/screen/terminal.hpp"
#include "pc/screen/text_screen.hpp"

namespace pc::dos {

namespace {

enum class KeySource { Described, Terminal, None };

KeySource key_source = KeySource::None;
std::deque<uint8_t> described_keys;
bool console_handle[2] = {false, false};
bool handle_is_character_device[2] = {false, false};

bool host_handle_is_terminal(int handle) { return isatty(handle) == 1; }

bool host_handle_is_character_device(int handle) {
    struct stat status{};
    return fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

void start_console_device(const MachineDescription& description) {
    console_handle[0] = description.console.input ? *description.console.input == StreamKind::Console
                                                  : host_handle_is_terminal(0);
    console_handle[1] = description.console.output ? *description.console.output == StreamKind::Console
                                                   : host_handle_is_terminal(1);
    for (int h = 0; h < 2; ++h)
        handle_is_character_device[h] = console_handle[h] || host_handle_is_character_device(h);
    described_keys.clear();
    if (description.keyboard) {
        key_source = KeySource::Described;
        described_keys.assign(description.keyboard->begin(), description.keyboard->end());
    } else if (text_screen_on_terminal()) {
        key_source = KeySource::Terminal;
    } else {
        key_source = KeySource::None;  // a described or headless machine never waits
    }
}

bool handle_is_console(int handle) { return handle >= 0 && handle <= 1 && console_handle[handle]; }

uint16_t device_information(int handle) {
    const int h = handle == 2 ? 1 : handle;
    if (console_handle[h]) return h == 0 ? 0x80D1 : 0x80D2;  // character device, console in / out
    if (handle_is_character_device[h]) return 0x8084;         // another character device (NUL, a line)
    return 0x0002;                                             // a file on drive C:
}

bool console_key_waiting() {
    switch (key_source) {
        case KeySource::Described: return !described_keys.empty();
        case KeySource::Terminal: return terminal::key_waiting();
        case KeySource::None: return false;
    }
    return false;
}

std::optional<uint8_t> console_read_key() {
    switch (key_source) {
        case KeySource::Described:
            if (described_keys.empty()) return std::nullopt;
            {
                const uint8_t key = described_keys.front();
                described_keys.pop_front();
                return key;
            }
        case KeySource::Terminal: return terminal::read_key(true);
        case KeySource::None: return std::nullopt;
    }
    return std::nullopt;
}

void console_discard_keys() {
    while (console_key_waiting()) console_read_key();
}

void console_write(const std::string& bytes) {
    const ScreenSize size = text_screen_size();
    uint8_t row = 1, column = 1;
    hardware_cursor(row, column);
    for (const char byte : bytes) {
        const uint8_t c = uint8_t(byte);
        if (c == '\r') {
            column = 1;
        } else if (c == '\n') {
            if (row == size.rows) scroll_up(1, size.rows, 0x07);
            else ++row;
        } else if (c == 0x08) {
            if (column > 1) --column;
        } else if (c == 0x07) {
            // the bell: nothing to show
        } else {
            put_cell(row, column, c, 0x07);
            if (++column > size.columns) {
                column = 1;
                if (row == size.rows) scroll_up(1, size.rows, 0x07);
                else ++row;
            }
        }
    }
    set_hardware_cursor(row, column);
    present_screen();
}

namespace {
std::string* host_output_capture = nullptr;
}

void capture_host_output(std::string* into) { host_output_capture = into; }

size_t host_write(int handle, const std::string& bytes) {
    if (host_output_capture && handle == 1) {
        host_output_capture->append(bytes);
        return bytes.size();
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(handle, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += size_t(put);
    }
    return done;
}

}  // namespace pc::dos
