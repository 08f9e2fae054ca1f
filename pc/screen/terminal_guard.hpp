#pragma once
// What must reach the user's terminal whatever happens to the process:
// the output held back for a frame, and the terminal put back as it was.
// Both are the process's own (a signal handler can reach nothing else),
// set up while a Terminal is open (pc/screen/terminal.hpp).
//
// Output is held so that what one print operation sends goes out with
// the next one's when they come together, but never longer than a frame
// (1/60 s): a timer sends it then, whatever the program is doing, and it
// is sent at once before a wait for a key and at the end.
//
// Every signal whose default ends the program (but SIGKILL) sends what is
// held and puts the terminal back first; a stop (Ctrl+Z, SIGTSTP) does
// the same before the program stops; going on (SIGCONT) takes the
// terminal again in the run's modes when the program is in the foreground.
// A change of the terminal's size (SIGWINCH) is noted for the run to
// draw its screen afresh.
#include <termios.h>

#include <cstddef>

namespace pc::terminal {

// From now on, for the terminal on `fd`: `modes` as the run found them,
// `run_modes` as it keeps them.
void guard_terminal(int fd, const termios& modes, const termios& run_modes);
// The same for a terminal that only takes the run's lines, not its own:
// output held and sent as above, its modes never touched.
void guard_output(int fd);
// Ends the guard; what is held is sent first.
void release_terminal();

// The terminal is drawn on: from now on its colours, scroll region and
// cursor are put back before its modes, the cursor at this 1-based place.
void set_restore_place(int row, int column);
// Where a signal that ends the run leaves the cursor instead, so that
// what the shell says next stands on a line of its own: at the start of
// the line below `row`, the last row showing the program's output at or
// below the cursor (fed at the terminal's foot when it is the last row);
// 0: at the restore place, which already stands below all of it.
void set_signal_end_row(int row);
// What puts them back, into `sequence`, which holds
// restore_sequence_room bytes; its length (0 while nothing is drawn).
// `by_signal`: for a signal that ends the run.
constexpr size_t restore_sequence_room = 64;
size_t restore_sequence(char* sequence, bool by_signal = false);

// True once after the program went on from a stop.
bool take_continued();
// True once after the terminal changed size (or was told it did).
bool take_resized();

// Output for the terminal, held for a frame at most; false when the
// terminal took none of it (it is gone).
bool hold_output(const char* bytes, size_t length);
// Sends what is held; false when the terminal is gone.
bool send_held_output();

}  // namespace pc::terminal
