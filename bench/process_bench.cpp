// Starts a command as a whole process many times, in pairs with a
// baseline command, and reports the median wall time of each side, the
// median of the per-pair ratios (command over baseline) with their spread,
// and the peak resident memory. Within a pair the two run back to back,
// and which goes first alternates from pair to pair, so that drift in the
// machine's load falls on both sides alike. Every run must end with its
// side's expected exit code, or the benchmark stops: a run that failed is
// not timed. Output goes to /dev/null; the processes have no controlling
// terminal.
//
//   process_bench [--runs N] [--env NAME=VALUE]... [--baseline-env NAME=VALUE]...
//                 [--command-env NAME=VALUE]... [--baseline-exit CODE] [--command-exit CODE]
//                 BASELINE [ARGS...] -- COMMAND [ARGS...]
//
// --env settings hold for both sides; the others for one side only, so the
// same program can be compared with itself over two settings. Expected
// exit codes are 0 unless given.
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

struct Side {
    std::vector<char*> argv;             // ends in a null pointer
    std::vector<std::string> environment;
    int expected_exit = 0;
    std::vector<double> seconds;
    long peak_kib = 0;
};

void run_once(Side& side) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        for (const auto& setting : side.environment) putenv(const_cast<char*>(setting.c_str()));
        execv(side.argv[0], side.argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != side.expected_exit) {
        if (WIFEXITED(status))
            std::fprintf(stderr, "process_bench: %s ended with exit code %d, not %d\n", side.argv[0],
                         WEXITSTATUS(status), side.expected_exit);
        else
            std::fprintf(stderr, "process_bench: %s ended by signal %d\n", side.argv[0],
                         WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        std::exit(1);
    }
    side.seconds.push_back(std::chrono::duration<double>(end - start).count());
    side.peak_kib = std::max(side.peak_kib, long(usage.ru_maxrss));
}

// The middle value; for an even count, the mean of the two middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "NAME=VALUE program args", the program without its directory.
std::string label(const Side& side, size_t shared_settings) {
    std::string text;
    for (size_t i = shared_settings; i < side.environment.size(); ++i) text += side.environment[i] + " ";
    std::string program = side.argv[0];
    if (auto slash = program.rfind('/'); slash != std::string::npos) program = program.substr(slash + 1);
    text += program;
    for (size_t i = 1; i + 1 < side.argv.size(); ++i) text += std::string(" ") + side.argv[i];
    return text;
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: process_bench [--runs N] [--env NAME=VALUE]... [--baseline-env NAME=VALUE]...\n"
                 "                     [--command-env NAME=VALUE]... [--baseline-exit CODE] [--command-exit CODE]\n"
                 "                     BASELINE [ARGS...] -- COMMAND [ARGS...]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    int baseline_exit = 0, command_exit = 0;
    std::vector<std::string> shared, baseline_only, command_only;
    int i = 1;
    for (; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--runs") && has_value) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--env") && has_value) shared.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--baseline-env") && has_value) baseline_only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--command-env") && has_value) command_only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--baseline-exit") && has_value) baseline_exit = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--command-exit") && has_value) command_exit = std::atoi(argv[++i]);
        else break;
    }
    int separator = i;
    while (separator < argc && std::strcmp(argv[separator], "--")) ++separator;
    if (i == separator || separator + 1 >= argc || runs < 1) usage();

    Side baseline, command;
    baseline.argv.assign(argv + i, argv + separator);
    baseline.argv.push_back(nullptr);
    command.argv.assign(argv + separator + 1, argv + argc);
    command.argv.push_back(nullptr);
    baseline.environment = shared;
    baseline.environment.insert(baseline.environment.end(), baseline_only.begin(), baseline_only.end());
    command.environment = shared;
    command.environment.insert(command.environment.end(), command_only.begin(), command_only.end());
    baseline.expected_exit = baseline_exit;
    command.expected_exit = command_exit;

    std::vector<double> ratios;
    for (int pair = 0; pair < runs; ++pair) {
        Side& first = pair % 2 ? command : baseline;
        Side& second = pair % 2 ? baseline : command;
        run_once(first);
        run_once(second);
        ratios.push_back(command.seconds.back() / baseline.seconds.back());
    }
    std::printf("%-40s median %8.3f ms  peak %6ld KiB\n", label(baseline, shared.size()).c_str(),
                median(baseline.seconds) * 1e3, baseline.peak_kib);
    std::printf("%-40s median %8.3f ms  peak %6ld KiB\n", label(command, shared.size()).c_str(),
                median(command.seconds) * 1e3, command.peak_kib);
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio %.2f (median of %d pairs; middle half %.2f to %.2f; min %.2f, max %.2f)\n", median(ratios),
                runs, ratios[ratios.size() / 4], ratios[ratios.size() - 1 - ratios.size() / 4], ratios.front(),
                ratios.back());
    return 0;
}
