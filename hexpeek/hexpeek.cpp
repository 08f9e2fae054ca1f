// HEXPEEK: shows 64 bytes of real-mode memory from the segment:offset given
// on its command line, or how to call it.
#include "common/command_text.hpp"
#include "common/program.hpp"
#include "hexpeek/address_argument.hpp"
#include "hexpeek/memory_dump.hpp"
#include "hexpeek/screens.hpp"

const char module_name[9] = "HEXPEEK ";

void program_main() {
    print_banner();
    const AddressArgument argument = parse_address_argument(read_command_text());
    if (argument.show_usage) show_usage_screen();
    dump_memory(argument.segment, argument.offset);
}
