// Kept apart: terminfo's header defines short macros (lines, columns)
// that must not reach other code.
#include "pc/screen/terminal_capabilities.hpp"

#include <curses.h>
#include <dlfcn.h>
#include <term.h>

namespace pc::terminal {

namespace {

// The terminfo library, loaded only for a terminal to draw on, not with
// every program: a run whose output is redirected never asks. The
// system's shared copy is used, the one every other program on the
// machine reads its terminal descriptions with.
class TerminfoLibrary {
public:
    static constexpr const char* soname = "libtinfo.so.6";  // Debian's libtinfo6

    TerminfoLibrary() : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ && !(find(setupterm, "setupterm") && find(tigetstr, "tigetstr") &&
                         find(set_curterm, "set_curterm") && find(del_curterm, "del_curterm"))) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }
    ~TerminfoLibrary() {
        if (handle_) dlclose(handle_);
    }
    TerminfoLibrary(const TerminfoLibrary&) = delete;
    TerminfoLibrary& operator=(const TerminfoLibrary&) = delete;

    // False when the library or one of its entries is missing.
    bool loaded() const { return handle_ != nullptr; }

    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::set_curterm) set_curterm = nullptr;
    decltype(&::del_curterm) del_curterm = nullptr;

private:
    template <typename Entry>
    bool find(Entry& entry, const char* name) {
        entry = reinterpret_cast<Entry>(dlsym(handle_, name));
        return entry != nullptr;
    }
    void* handle_;
};

bool has_string(const TerminfoLibrary& terminfo, const char* name) {
    const char* value = terminfo.tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

}  // namespace

Capabilities terminal_capabilities(int fd) {
    Capabilities capabilities;
    const TerminfoLibrary terminfo;
    if (!terminfo.loaded()) return capabilities;
    int status = 0;
    if (terminfo.setupterm(nullptr, fd, &status) != OK) return capabilities;
    capabilities.addresses_cursor = has_string(terminfo, "cup");
    capabilities.reports_cursor = has_string(terminfo, "u7");  // user7: the cursor-position request
    terminfo.del_curterm(terminfo.set_curterm(nullptr));
    return capabilities;
}

}  // namespace pc::terminal
