#include "support/tmux_session.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/run_program.hpp"

namespace q7test {


bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(int rows, int columns) {
    // The server's socket in the test's own directory, not in the user's
    // tmux directory, which would keep it after the server ends.
    socket_ = make_temp_directory() + "/tmux";
    // An empty HISTFILE: the shell's history stays out of the user's home.
    const std::string shell = "env -u Q7_MACHINE HISTFILE= PATH=" + std::string(Q7_BIN_DIR) +
                              ":/usr/bin:/bin PS1='$ ' bash --norc --noprofile -i";
    tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quoted(shell));
    tmux("set-option -g history-limit 5000");
    wait_for("$");
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    unlink(socket_.c_str());
}

std::string TmuxSession::tmux(const std::string& arguments) const {
    return run_shell("tmux -S " + shell_quoted(socket_) + " " + arguments + " 2>/dev/null").output;
}

void TmuxSession::type(const std::string& keys, bool enter) {
    // With -l a text such as "Enter" is typed out, not taken as a key name, so the real Enter goes
    // separately.
    tmux("send-keys -l " + shell_quoted(keys));
    if (enter) tmux("send-keys Enter");
}

std::string TmuxSession::history() const { return tmux("capture-pane -p -S -"); }

bool TmuxSession::wait_for(const std::string& text, int timeout_ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        // The echoed command line matches too, so `text` should occur only in the output.
        if (tmux("capture-pane -p").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace q7test
