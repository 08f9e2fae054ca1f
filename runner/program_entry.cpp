// The Linux process around a program: read the machine description, then
// run the program on the stand-in PC; its exit code is the process's.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/program.hpp"
#include "runner/program_run.hpp"

namespace {

// A standard handle that was closed when the program started reads and
// writes nothing, as the null device. Left closed, the next file or
// terminal opened would take its number and pass for it.
// One look at all three: poll marks a closed one POLLNVAL.
void fill_closed_standard_handles() {
    pollfd handles[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(handles, 3, 0) < 0) return;
    for (int handle = 0; handle <= 2; ++handle) {
        if (!(handles[handle].revents & POLLNVAL)) continue;
        const int null_device = open("/dev/null", O_RDWR);
        if (null_device >= 0 && null_device != handle) {
            dup2(null_device, handle);
            close(null_device);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fill_closed_standard_handles();
    pc::MachineDescription description;
    if (const char* path = std::getenv("Q7_MACHINE"); path && *path) {
        pc::DescriptionRead read = pc::read_machine_description(path);
        if (!read.ok()) {
            std::fprintf(stderr, "%s: %s\n", runner::program_name().c_str(), read.error().message.c_str());
            return 2;
        }
        description = std::move(read.value());
    }
    // The machine ends the process itself as the program ends, once it has
    // given the terminal back and written the snapshot: nothing unwinds.
    const int exit_code =
        runner::run_program(std::move(description), std::vector<std::string>(argv + 1, argv + argc), program_main,
                            {.machine = {.ending = pc::RunEnding::EndProcess}});
    std::fflush(nullptr);
    return exit_code;
}
