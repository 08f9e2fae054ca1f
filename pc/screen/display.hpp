#pragma once
// The PC's display: the text screen in memory shown on the user's terminal
// when standard output is that terminal (as a screen, or as lines where
// the terminal cannot be one), on nothing otherwise. Made at power-on,
// it lays the screen into memory; at its end the terminal is given back
// and the snapshot a description asks for is written.
#include <memory>
#include <optional>
#include <string>

#include "pc/description/machine_description.hpp"
#include "pc/screen/line_stream.hpp"
#include "pc/screen/terminal.hpp"
#include "pc/screen/terminal_presenter.hpp"

namespace pc {

class Display {
public:
    // Chooses the screen: the description's virtual one, else the host's
    // terminal when it is the display, else a blank virtual 80 x 25 screen.
    explicit Display(const MachineDescription& description);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool on_terminal() const { return terminal_ != nullptr; }

    // Hints from the screen's writers, so that the terminal moves and keeps
    // what only it shows; video memory stays the truth.
    void before_scroll(uint8_t top, uint8_t bottom);
    void rows_cleared(uint8_t top, uint8_t bottom);
    // The terminal shows what the screen holds now.
    void present();

    // Keys typed on the terminal. read_key shows the screen first and waits
    // for a key; a resize meanwhile draws the screen afresh.
    bool key_waiting();
    std::optional<uint8_t> read_key();

private:
    std::unique_ptr<terminal::Terminal> terminal_;
    std::optional<TerminalPresenter> presenter_;
    std::optional<LineStream> lines_;
    std::optional<std::string> snapshot_path_;
};

}  // namespace pc
