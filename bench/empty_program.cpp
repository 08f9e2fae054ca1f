// Does nothing; linked against the machine library as the programs are,
// and calls into it (a part that needs no machine made) so that the
// library's code is really in it.
#include "common/console.hpp"
#include "pc/machine.hpp"

const char module_name[9] = "EMPTY   ";

int main() { return pc::command_tail_from_arguments({}).empty() ? 0 : 1; }
