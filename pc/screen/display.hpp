#pragma once
// The PC's display: the text screen in memory shown on the user's terminal
// when standard output is that terminal (as a screen, or as lines where
// the terminal cannot be one or is not the controlling terminal), on
// nothing otherwise. Made at power-on,
// it lays the screen into memory; at its end the terminal is given back
// and the snapshot a description asks for is written.
//
// The console layer and DOS's teletype change cells, rows and cursor
// through it, and a scroll or a clear reaches the terminal's presenter
// and its plain lines from here, whoever makes it (a video ROM's
// included, told by its firmware). Video memory stays the truth: what
// another writer puts there (guest code, the firmware putting the screen
// back after a video ROM call) the presenter finds by comparing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/description/machine_description.hpp"
#include "pc/screen/line_stream.hpp"
#include "pc/screen/screen_snapshot.hpp"
#include "pc/screen/terminal.hpp"
#include "pc/screen/terminal_presenter.hpp"

namespace pc {

class Display {
public:
    // Chooses the screen: the description's virtual one, else the host's
    // terminal when it is the display, else a blank virtual 80 x 25 screen;
    // and lays it into `memory`.
    // `program_name` begins its message about a snapshot not written.
    Display(const MachineDescription& description, Memory& memory, std::string program_name);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Whether keys come from the terminal: only from the controlling one.
    bool takes_keys() const { return terminal_ && terminal_->takes_keys(); }
    // The screen as video memory and the BIOS data area hold it.
    const TextScreen& screen() const { return screen_; }

    // The screen's operations, rows and columns 1-based: a character with
    // its attribute into a cell (outside the screen: ignored), rows
    // top+1..bottom moved up one with row bottom blanked, rows top..bottom
    // blanked, the cursor placed, shown or hidden. Each changes video
    // memory and the BIOS data area; show() then sends the terminal what
    // changed, as a writer does once an operation of its own is complete.
    void put_character(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);
    // Characters from `column` on along one row, all with `attribute`
    // (those past the row's end ignored): as put_character for each.
    void put_characters(uint8_t row, uint8_t column, std::string_view characters, uint8_t attribute);
    void scroll_up(uint8_t top, uint8_t bottom, uint8_t attribute);
    void clear_rows(uint8_t top, uint8_t bottom, uint8_t attribute);
    void place_cursor(uint8_t row, uint8_t column);
    void show_cursor(bool visible);
    void show();

    // What another writer of video memory (a video ROM's service) is about
    // to do: move rows top+lines..bottom up by `lines`, or blank rows
    // top..bottom; so that the terminal moves and keeps what only it shows,
    // as for the operations above. Video memory stays the truth.
    void before_scroll(uint8_t top, uint8_t bottom, int lines = 1);
    void rows_cleared(uint8_t top, uint8_t bottom);

    // Keys typed on the terminal. read_key shows the screen first and waits
    // for a key; a resize meanwhile draws the screen afresh.
    bool key_waiting();
    std::optional<uint8_t> read_key();

private:
    TextScreen screen_;
    std::unique_ptr<terminal::Terminal> terminal_;
    std::optional<TerminalPresenter> presenter_;
    std::optional<LineStream> lines_;
    std::optional<std::string> snapshot_path_;  // as the description gives it, for messages
    std::optional<SnapshotPlace> snapshot_place_;
    std::string program_name_;
};

}  // namespace pc
