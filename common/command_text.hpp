#pragma once
// The command line as the program was started with it.
#include <string>

// The command tail from the program segment prefix as one text: up to the
// first CR or NUL, without blanks at its ends, in capitals (code page 850
// letters included). The same text on every call.
std::string read_command_text();

// The capital of one byte in code page 850; other bytes stay.
unsigned char capital_cp850(unsigned char byte);
