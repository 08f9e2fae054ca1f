// The Linux process around a program: read the machine description, power
// the stand-in PC on, start the console, run the program's steps.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/program.hpp"
#include "pc/machine.hpp"

int main(int argc, char** argv) {
    pc::MachineDescription description;
    if (const char* path = std::getenv("Q7_MACHINE"); path && *path) {
        pc::DescriptionError error;
        auto read = pc::read_machine_description(path, error);
        if (!read) {
            std::fprintf(stderr, "%s\n", error.message.c_str());
            return 2;
        }
        description = *read;
    }
    pc::power_on(std::move(description), std::vector<std::string>(argv + 1, argv + argc));
    start_console();
    program_main();
    end_program();
}
