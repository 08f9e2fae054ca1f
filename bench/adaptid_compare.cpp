// Starts the same program over two machine descriptions, alternating, and
// reports the median wall time of each and their ratio. Output goes to
// /dev/null; the processes have no controlling terminal.
//
//   adaptid_compare RUNS DESCRIPTION_A DESCRIPTION_B PROGRAM [ARGS...]
// An empty description is the built-in PC.
//
// Built and run by bench/adaptid.sh.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double run_once(char** argv, const std::string& description) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        setenv("Q7_MACHINE", description.c_str(), 1);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "adaptid_compare: %s did not run\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: adaptid_compare RUNS DESCRIPTION_A DESCRIPTION_B PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string a = argv[2], b = argv[3];
    std::vector<double> times_a, times_b;
    for (int i = 0; i < runs; ++i) {
        times_a.push_back(run_once(argv + 4, a));
        times_b.push_back(run_once(argv + 4, b));
    }
    const double ma = median(times_a), mb = median(times_b);
    std::printf("%-40s median %8.3f ms\n", a.empty() ? "(built-in PC)" : a.c_str(), ma * 1e3);
    std::printf("%-40s median %8.3f ms\n", b.empty() ? "(built-in PC)" : b.c_str(), mb * 1e3);
    std::printf("ratio %.2f over %d runs each\n", mb / ma, runs);
    return 0;
}
