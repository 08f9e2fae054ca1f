#pragma once
// What the user's terminal can do, from its description in the terminfo
// database (the terminal type that TERM names).
namespace pc::terminal {

struct Capabilities {
    bool addresses_cursor = false;  // it can be drawn on as a screen
    bool reports_cursor = false;    // it answers the cursor-position query
};

// For the terminal on `fd`; nothing at all when TERM is unset or names a
// type terminfo does not know.
Capabilities terminal_capabilities(int fd);

}  // namespace pc::terminal
