// A program's cost on a terminal: it runs on a pseudo-terminal of a given
// size, as the controlling terminal, with a reader at the other end that
// takes everything sent and answers the cursor-position query as a
// terminal would (the cursor on the last row, where a shell's prompt
// stands). A first run records the bytes the program sent; then the
// program and `cat` of those very bytes run in pairs, each on a fresh
// terminal, which of the two goes first alternating. Prints the median
// time of each side, the median of the per-pair ratios (program over
// cat) with their spread, the processor time each side took itself
// (user and system), how many bytes were sent, and for comparison the
// program's time with its output to /dev/null, no terminal at all (run
// after each pair, not part of the ratio). Every run must end with exit code 0, or the benchmark stops.
//
// With --floor, a third side runs in every round, its place in the
// order turning: FLOOR BYTES, a program that does the least the
// command cannot do without and then sends those very bytes (BYTES is
// the file they are kept in); the ratios of the command to it, and of
// it to cat, are printed too, each the median of the per-round ratios,
// and that of the command's run to /dev/null to the floor's run.
//
// The terminal does not turn LF into CR LF (stty -onlcr), so that what
// the reader gets is byte for byte what each side wrote. --keep FILE
// keeps the bytes the command sent, for comparing two builds.
//
//   terminal_bench [--runs N] [--rows R] [--columns C] [--directory DIR] [--floor FLOOR] [--keep FILE]
//                  -- COMMAND [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Settings {
    int runs = 21;
    int rows = 25, columns = 80;
    std::string directory = ".";
    std::string floor;  // empty: no third side
    std::string keep;   // where the bytes sent are kept; empty: nowhere
};

struct Run {
    double seconds = 0;
    double cpu_seconds = 0;  // the side's own, user and system
    std::string received;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "terminal_bench: %s\n", what.c_str());
    std::exit(1);
}

// One run of `argv` on a fresh terminal; the bytes it sent are kept when
// `keep` is set.
Run run_on_terminal(const Settings& settings, const std::vector<char*>& argv, bool keep) {
    winsize size{};
    size.ws_row = uint16_t(settings.rows);
    size.ws_col = uint16_t(settings.columns);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) fail(std::string("openpty: ") + std::strerror(errno));
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~tcflag_t(ONLCR);
    tcsetattr(slave, TCSANOW, &modes);
    const std::string slave_name = ptsname(master);
    // The terminal's own handle stays open until the child holds the
    // terminal: with none open, a read at this end would end the run.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) fail("pipe failed");

    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        close(master);
        close(slave);
        close(started[0]);
        setsid();
        const int tty = open(slave_name.c_str(), O_RDWR);  // the controlling terminal
        if (tty < 0) _exit(126);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2) close(tty);
        if (chdir(settings.directory.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("Q7_MACHINE");
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(started[1]);
    char byte;
    while (read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);  // at end of file: the child has the terminal and has started the command
    close(slave);
    const std::string answer = "\x1b[" + std::to_string(settings.rows) + ";1R";
    std::string tail;  // the end of what came, where a query may be cut in two
    char buffer[65536];
    while (true) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EIO: every handle on the terminal is closed
        if (keep) run.received.append(buffer, size_t(got));
        tail.append(buffer, size_t(got));
        if (tail.find("\x1b[6n") != std::string::npos) {
            ssize_t put = write(master, answer.data(), answer.size());
            (void)put;
            tail.clear();
        }
        if (tail.size() > 3) tail.erase(0, tail.size() - 3);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status)) fail(std::string(argv[0]) + " ended with exit code " + std::to_string(WEXITSTATUS(status)));
        fail(std::string(argv[0]) + " ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
    }
    return run;
}

// The same command with its output to /dev/null and no terminal: what it
// costs without one.
Run run_without_terminal(const Settings& settings, const std::vector<char*>& argv) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(settings.directory.c_str()) != 0) _exit(126);
        unsetenv("Q7_MACHINE");
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(std::string(argv[0]) + " failed without a terminal");
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: terminal_bench [--runs N] [--rows R] [--columns C] [--directory DIR] [--floor FLOOR]\n"
                 "                      [--keep FILE] -- COMMAND [ARGS...]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--"); ++i) {
        if (i + 1 >= argc) usage();
        if (!std::strcmp(argv[i], "--runs")) settings.runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rows")) settings.rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--columns")) settings.columns = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--directory")) settings.directory = argv[++i];
        else if (!std::strcmp(argv[i], "--floor")) settings.floor = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) settings.keep = argv[++i];
        else usage();
    }
    if (i + 1 >= argc || settings.runs < 1) usage();
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);

    // What the program sends, once, for cat to send the same.
    const Run recorded = run_on_terminal(settings, command, true);
    char sent_path[] = "/tmp/terminal-bench-XXXXXX";
    const int sent = mkstemp(sent_path);
    if (sent < 0 || write(sent, recorded.received.data(), recorded.received.size()) != ssize_t(recorded.received.size()))
        fail("cannot keep the bytes sent");
    close(sent);
    std::vector<char*> cat = {const_cast<char*>("cat"), sent_path, nullptr};
    std::vector<char*> floor = {settings.floor.data(), sent_path, nullptr};
    if (!settings.keep.empty()) {
        FILE* kept = std::fopen(settings.keep.c_str(), "wb");
        if (!kept || std::fwrite(recorded.received.data(), 1, recorded.received.size(), kept) != recorded.received.size() ||
            std::fclose(kept) != 0)
            fail("cannot keep the bytes sent in " + settings.keep);
    }
    const bool with_floor = !settings.floor.empty();

    std::vector<double> program_seconds, cat_seconds, floor_seconds, program_cpu, cat_cpu, floor_cpu, alone_seconds,
        alone_cpu, ratios, floor_ratios, floor_to_cat, alone_to_floor;
    for (int round = 0; round < settings.runs; ++round) {
        Run program, baseline, least;
        // Each side in each place of the order in turn.
        const int sides = with_floor ? 3 : 2;
        for (int place = 0; place < sides; ++place) {
            switch ((round + place) % sides) {
                case 0: baseline = run_on_terminal(settings, cat, false); break;
                case 1: program = run_on_terminal(settings, command, false); break;
                default: least = run_on_terminal(settings, floor, false); break;
            }
        }
        program_seconds.push_back(program.seconds);
        cat_seconds.push_back(baseline.seconds);
        program_cpu.push_back(program.cpu_seconds);
        cat_cpu.push_back(baseline.cpu_seconds);
        ratios.push_back(program.seconds / baseline.seconds);
        if (with_floor) {
            floor_seconds.push_back(least.seconds);
            floor_cpu.push_back(least.cpu_seconds);
            floor_ratios.push_back(program.seconds / least.seconds);
            floor_to_cat.push_back(least.seconds / baseline.seconds);
        }
        const Run alone = run_without_terminal(settings, command);
        alone_seconds.push_back(alone.seconds);
        alone_cpu.push_back(alone.cpu_seconds);
        if (with_floor) alone_to_floor.push_back(alone.seconds / least.seconds);
    }
    unlink(sent_path);

    const auto name_of = [](const std::vector<char*>& words) {
        std::string label = words[0];
        if (auto slash = label.rfind('/'); slash != std::string::npos) label = label.substr(slash + 1);
        for (size_t a = 1; a + 1 < words.size(); ++a) label += std::string(" ") + words[a];
        return label;
    };
    const auto print_side = [](const std::string& label, const std::vector<double>& seconds,
                               const std::vector<double>& cpu) {
        std::printf("%-40s median %8.3f ms  processor %7.3f ms\n", label.c_str(), median(seconds) * 1e3,
                    median(cpu) * 1e3);
    };
    const auto print_ratio = [&](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%s %.2f (median of %d %s; middle half %.2f to %.2f; min %.2f, max %.2f)\n", what, median(values),
                    settings.runs, with_floor ? "rounds" : "pairs", values[values.size() / 4],
                    values[values.size() - 1 - values.size() / 4], values.front(), values.back());
    };
    print_side("cat of the same bytes", cat_seconds, cat_cpu);
    if (with_floor) print_side(name_of({floor[0], nullptr}) + " (the least it needs)", floor_seconds, floor_cpu);
    print_side(name_of(command), program_seconds, program_cpu);
    print_side("the same, output to /dev/null", alone_seconds, alone_cpu);
    std::printf("%zu bytes sent to a %dx%d terminal\n", recorded.received.size(), settings.columns, settings.rows);
    print_ratio("ratio", ratios);
    if (with_floor) {
        print_ratio("ratio to the floor", floor_ratios);
        print_ratio("the floor to cat", floor_to_cat);
        // The command sending nothing to any terminal, against the floor
        // that sends it all: what the command costs before any screen.
        print_ratio("to /dev/null, to the floor", alone_to_floor);
    }
    return 0;
}
