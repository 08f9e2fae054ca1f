// Kept apart: terminfo's header defines short macros (lines, columns)
// that must not reach other code.
#include "pc/screen/terminal_capabilities.hpp"

#include <curses.h>
#include <term.h>

namespace pc::terminal {

namespace {

bool has_string(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

}  // namespace

Capabilities terminal_capabilities(int fd) {
    Capabilities capabilities;
    int status = 0;
    TERMINAL* description = nullptr;
    if (setupterm(nullptr, fd, &status) != OK) return capabilities;
    description = cur_term;
    capabilities.addresses_cursor = has_string("cup");
    capabilities.reports_cursor = has_string("u7");  // user7: the cursor-position request
    del_curterm(description);
    return capabilities;
}

}  // namespace pc::terminal
