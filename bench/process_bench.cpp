// Starts a command as a whole process many times, alternating with a
// baseline command, and reports the median wall time of each, their ratio
// and the peak resident memory. Output goes to /dev/null; the processes
// have no controlling terminal.
//
//   process_bench [--runs N] [--env NAME=VALUE]... BASELINE -- COMMAND [ARGS...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
    double seconds;
    long peak_kib;
};

Sample run_once(const std::vector<char*>& argv, const std::vector<std::string>& environment) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "process_bench: %s did not run\n", argv[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    std::vector<std::string> environment;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--env") && i + 1 < argc) environment.push_back(argv[++i]);
        else break;
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--")) {
        std::fprintf(stderr, "usage: process_bench [--runs N] [--env NAME=VALUE]... BASELINE -- COMMAND [ARGS...]\n");
        return 2;
    }
    std::vector<char*> baseline{argv[i], nullptr};
    std::vector<char*> command(argv + i + 2, argv + argc);
    command.push_back(nullptr);

    std::vector<double> baseline_times, command_times;
    long baseline_peak = 0, command_peak = 0;
    for (int run = 0; run < runs; ++run) {
        const Sample b = run_once(baseline, environment);
        const Sample c = run_once(command, environment);
        baseline_times.push_back(b.seconds);
        command_times.push_back(c.seconds);
        baseline_peak = std::max(baseline_peak, b.peak_kib);
        command_peak = std::max(command_peak, c.peak_kib);
    }
    const double b = median(baseline_times), c = median(command_times);
    std::printf("%-40s median %8.3f ms  peak %6ld KiB\n", "baseline (empty program)", b * 1e3, baseline_peak);
    std::string name = command[0];
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    for (int a = i + 3; a < argc; ++a) name += std::string(" ") + argv[a];
    std::printf("%-40s median %8.3f ms  peak %6ld KiB\n", name.c_str(), c * 1e3, command_peak);
    std::printf("ratio %.2f over %d runs each\n", c / b, runs);
    return 0;
}
