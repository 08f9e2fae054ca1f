#pragma once
// A real terminal for tests where its history matters: a tmux session on
// a server of its own, running a shell whose lines the test reads back,
// scrollback included.
#include <string>

namespace q7test {

class TmuxSession {
public:
    // Whether tmux is installed; tests skip without it.
    static bool available();

    // Starts `bash` (no profile, prompt "$ ") in a rows x columns window,
    // with the built programs on PATH and TERM set to tmux's own type.
    TmuxSession(int rows, int columns);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Types `keys` literally, then Enter when `enter` is set.
    void type(const std::string& keys, bool enter = true);
    // Everything the pane holds, history first, one line per row, trailing
    // blanks removed.
    std::string history() const;
    // Waits until the visible pane contains `text`; false after the timeout,
    // which is long because it only matters when the text never comes: a
    // loaded machine (the suite runs its tests side by side) may take
    // seconds to start a pipeline in the pane's shell.
    bool wait_for(const std::string& text, int timeout_ms = 30000) const;

private:
    std::string tmux(const std::string& arguments) const;
    std::string socket_;  // the server's socket's path
};

}  // namespace q7test
