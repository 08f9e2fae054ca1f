// Does nothing; linked against the machine library as the programs are,
// and calls into it so the library is really loaded.
#include "common/console.hpp"
#include "pc/memory.hpp"

const char module_name[9] = "EMPTY   ";

int main() { return pc::read_linear(0) == 0 ? 0 : 1; }
