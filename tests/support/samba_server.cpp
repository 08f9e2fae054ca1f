/*
 * Runs a private smbd for a test and drives smbclient against it. The constructor prepares a
 * directory tree and the guest account, then tries up to three ports; each try writes a
 * configuration, forks smbd into its own process group and polls until the port answers. The
 * process id is the shared state: it is negative whenever no server runs, which makes stopping do
 * nothing and a client call return an empty run. Client calls go through the shell with a time
 * limit, and the attribute words are parsed from the text they return.
 */
#include "support/samba_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/run_program.hpp"

namespace q7test {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine or a sanitized build, short enough
// that a server that hangs cannot hold up the suite.
constexpr auto start_limit = std::chrono::seconds(30);
constexpr auto stop_limit = std::chrono::seconds(10);
// Given to timeout in the client's command line, so a hanging smbclient ends as well.
constexpr int client_limit_seconds = 60;

// The first executable in the list wins; an empty string means none was found.
std::string found_program(const std::vector<std::string>& places) {
    for (const auto& place : places)
        if (access(place.c_str(), X_OK) == 0) return place;
    return {};
}

std::string smbd_program() { return found_program({"/usr/sbin/smbd", "/usr/local/sbin/smbd", "/sbin/smbd"}); }
std::string smbclient_program() { return found_program({"/usr/bin/smbclient", "/usr/local/bin/smbclient"}); }

// A port no one listens on now; the kernel picks it.
int free_port() {
    // The port in the zeroed address is 0, which asks the kernel to choose one; getsockname then
    // tells which. Closing the socket frees the port for smbd. 0 is returned when any step fails.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0) close(s);
    return port;
}

// A connection made and dropped at once is enough to show that smbd is listening.
bool takes_connections(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0) close(s);
    return connected;
}

// Walks back from one newline to the next; a newline that ends the text does not count as a line.
// With "a\nb\nc\n" and 2 it passes the final newline, counts c and b, and returns "\nb\nc\n", with
// the newline before b still in front. A text with fewer lines comes back whole.
std::string last_lines(const std::string& text, size_t count) {
    size_t at = text.size();
    while (count > 0 && at > 0) {
        at = text.find_last_of('\n', at - 1);
        if (at == std::string::npos) return text;
        if (at + 1 < text.size()) --count;
    }
    return text.substr(at);
}

// A user id without a passwd entry, as in some containers, is given as its number.
std::string user_name() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : std::to_string(geteuid());
}

}  // namespace

// Every early return leaves a reason in `why_not` and no process running, so a caller must look at
// failure() before it relies on the server.
SambaServer::SambaServer(SambaGuest guest, SambaAttributes kept) : attributes(kept) {
    if (smbd_program().empty()) {
        why_not = "smbd is not installed (setup.sh installs the samba package)";
        return;
    }
    if (smbclient_program().empty()) {
        why_not = "smbclient is not installed (setup.sh installs the smbclient package)";
        return;
    }
    root = make_temp_directory();
    share_directory = root + "/share";
    for (const char* directory : {"/share", "/private", "/lock", "/state", "/cache", "/pid", "/ncalrpc"})
        mkdir((root + directory).c_str(), 0755);
    guest_account = user_name();
    // A test run by a normal user already has a normal guest; only the superuser has to switch to
    // another account.
    if (guest == SambaGuest::NormalUser && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            why_not = "no user \"nobody\" for smbd to act as";
            return;
        }
        guest_account = "nobody";
        // mkdtemp makes the root with mode 0700, which nobody could not pass through to reach the
        // share.
        if (chmod(root.c_str(), 0755) != 0 || chown(share_directory.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why_not = "cannot give the share to nobody";
            return;
        }
    }
    // A port found free may be taken before smbd binds it: try another.
    for (int attempt = 0; attempt < 3 && server < 0; ++attempt) {
        // Clears the reason of the attempt before, so that a later success leaves failure() empty.
        why_not.clear();
        const int candidate = free_port();
        if (candidate == 0) why_not = "no free port on 127.0.0.1";
        else if (start_on(candidate, why_not)) port = candidate;
    }
}

// Ends the processes only; the directory with its logs stays until the test process ends.
SambaServer::~SambaServer() { stop(); }

bool SambaServer::start_on(int candidate, std::string& why) {
    configuration = root + "/smb.conf";
    log = root + "/smbd.log";
    // Written anew for each attempt, since it holds the port. Every state path lies under `root`,
    // so the run keeps apart from a Samba installed on the host and goes away with the directory.
    write_file(configuration,
               "[global]\n"
               "  server role = standalone server\n"
               "  smb ports = " + std::to_string(candidate) + "\n"
               "  interfaces = 127.0.0.1\n"
               "  bind interfaces only = yes\n"
               "  hosts allow = 127.0.0.1\n"
               "  disable netbios = yes\n"
               "  private dir = " + root + "/private\n"
               "  lock directory = " + root + "/lock\n"
               "  state directory = " + root + "/state\n"
               "  cache directory = " + root + "/cache\n"
               "  pid directory = " + root + "/pid\n"
               "  ncalrpc dir = " + root + "/ncalrpc\n"
               "  log file = " + log + "\n"
               "  log level = 1\n"
               "  load printers = no\n"
               "  printing = bsd\n"
               "  printcap name = /dev/null\n"
               "  disable spoolss = yes\n"
               "  map to guest = Bad User\n"
               "  guest account = " + guest_account + "\n"
               "  unix extensions = no\n"
               "  follow symlinks = no\n"
               "  wide links = no\n"
               + (attributes == SambaAttributes::Stored
                      // DOS attributes only in user.DOSATTRIB, none read from the mode.
                      ? "  store dos attributes = yes\n"
                        "  map archive = no\n"
                        "  map hidden = no\n"
                        "  map system = no\n"
                        "  map readonly = no\n"
                      : "  store dos attributes = no\n"
                        "  map archive = yes\n"
                        "  map hidden = no\n"
                        "  map system = no\n"
                        "  map readonly = yes\n") +
               "[share]\n"
               "  path = " + share_directory + "\n"
               "  guest ok = yes\n"
               "  guest only = yes\n"
               "  read only = no\n");
    const std::string program = smbd_program();
    const std::string output = root + "/smbd.out";
    const pid_t child = fork();
    if (child < 0) {
        why = "cannot fork";
        return false;
    }
    if (child == 0) {
        // The group takes the child's process id as its number, so that stop can signal smbd and
        // what it forks together.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashes
        const int null = open("/dev/null", O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || out < 0) _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        // In the foreground smbd keeps the process id that fork returned, and without a process
        // group of its own it stays in the one made above. Both are needed for waitpid and for the
        // group signals in stop.
        execl(program.c_str(), program.c_str(), "--foreground", "--no-process-group", "--debug-stdout", "-s",
              configuration.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set in the parent as well as in the child, since either may run first; the group then exists
    // before anything here signals it. If the child has already set it, a failure here does no
    // harm.
    setpgid(child, child);
    server = child;
    const auto deadline = Clock::now() + start_limit;
    while (Clock::now() < deadline) {
        int status = 0;
        // The child has been reaped, so its process id may be used again by the system; -1 keeps
        // stop from signalling a stranger.
        if (waitpid(server, &status, WNOHANG) == server) {
            server = -1;
            why = "smbd ended at once: " + last_lines(read_file(output) + read_file(log), 5);
            return false;
        }
        if (takes_connections(candidate)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Stopped before the logs are read, so that what smbd writes while ending is in the message
    // too.
    stop();
    why = "smbd took no connection within 30 s: " + last_lines(read_file(output) + read_file(log), 5);
    return false;
}

void SambaServer::stop() {
    if (server < 0) return;
    // A negative number addresses the whole process group.
    kill(-server, SIGTERM);
    const auto deadline = Clock::now() + stop_limit;
    int status = 0;
    bool ended = false;
    // Polls without blocking, so that a server that ignores SIGTERM holds this up for 10 s at most
    // before SIGKILL.
    while (!(ended = waitpid(server, &status, WNOHANG) == server) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) {
        kill(-server, SIGKILL);
        waitpid(server, &status, 0);
    }
    // What smbd forked for connections goes with it.
    kill(-server, SIGKILL);
    // Makes a second call do nothing and lets the constructor's loop try another port.
    server = -1;
}

ProgramRun SambaServer::client(const std::string& commands) const {
    // The empty run has exit code -1, which no finished command gives.
    if (server < 0) return {};
    // After 60 s timeout sends SIGTERM, and SIGKILL 5 s later. The quoting keeps the semicolons in
    // `commands` for smbclient instead of the shell. Errors are joined to the output because
    // run_shell collects standard output only, and the empty input keeps smbclient from waiting at
    // a prompt.
    const std::string command = "timeout -k 5 " + std::to_string(client_limit_seconds) + " " +
                                shell_quoted(smbclient_program()) + " -s " + shell_quoted(configuration) + " -p " +
                                std::to_string(port) + " -N //127.0.0.1/share -c " + shell_quoted(commands) +
                                " 2>&1 < /dev/null";
    return run_shell(command);
}

std::vector<int> allinfo_attributes(const std::string& allinfo_output) {
    std::vector<int> words;
    for (size_t line = allinfo_output.find("attributes:"); line != std::string::npos;
         line = allinfo_output.find("attributes:", line + 1)) {
        // The parenthesis must come before the line's end, or a word from a later line would be
        // taken for this one. Without a final newline `end` is npos, larger than any position, and
        // the last line still counts.
        const size_t open = allinfo_output.find('(', line);
        const size_t end = allinfo_output.find('\n', line);
        // The word is hexadecimal and strtol stops at the closing parenthesis: "(80)" gives 128. A
        // line without a parenthesis adds nothing, so the result can be shorter than the number of
        // files asked about.
        if (open != std::string::npos && open < end)
            words.push_back(int(std::strtol(allinfo_output.c_str() + open + 1, nullptr, 16)));
    }
    return words;
}

}  // namespace q7test
