#pragma once
// The stand-in PC as a whole: powering it on for one program run, and the
// end of the run. Every component reads its configuration from here.
#include <string>
#include <vector>

#include "pc/description/machine_description.hpp"

namespace pc {

namespace dos {
class FileServices;
}

// Builds the machine: memory map, firmware, DOS, the screen (the host's
// terminal or a virtual one) and the program segment prefix with the
// command tail made from `arguments` (the program's arguments after its
// name). Tests call it with a description in hand.
void power_on(MachineDescription description, const std::vector<std::string>& arguments);

// The DOS file services of the machine that is on.
dos::FileServices& file_services();

// Ends the run: puts the terminal back, writes the screen snapshot, and
// hands `exit_code` to the host. Only DOS's terminate service calls it.
[[noreturn]] void power_off(int exit_code);

// Test hook: when set, power_off calls it instead of ending the process
// (it must not return normally: throw).
using PowerOffHook = void (*)(int exit_code);
void set_power_off_hook(PowerOffHook hook);

// Reserves `size` zero-filled bytes in the program's data segment and
// returns their offset there, as the program's loader lays out its
// variables. Ends the run with a message when the segment is full.
uint16_t reserve_program_data(uint16_t size);

// Builds the command tail DOS would keep: the arguments joined by single
// blanks behind one leading blank, cut to 126 bytes.
std::string command_tail_from_arguments(const std::vector<std::string>& arguments);

}  // namespace pc
