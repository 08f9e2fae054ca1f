/*
 * Builds a small NTFS image with mkntfs, serves it through an ntfs-3g child process and takes it
 * down again. The constructor checks what the machine offers first and stops at the first thing
 * missing, leaving the reason in `why_not` and no daemon running. Mounting and unmounting share
 * `daemon`, which holds a pid while a child is still to be reaped and -1 otherwise, so a second
 * unmount does nothing. The free functions at the end reach NTFS metadata through getfattr and
 * setfattr and need no NtfsVolume.
 */
#include "support/ntfs_volume.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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

// Long enough for a loaded machine, short enough that a daemon that hangs
// cannot hold up the suite.
constexpr auto mount_limit = std::chrono::seconds(30);
constexpr auto unmount_limit = std::chrono::seconds(30);
// Room for a few dozen small files.
constexpr const char* image_size = "16M";

// The first executable place wins. An empty string means there is none, which the constructor
// tests before it makes any directory.
std::string found_program(const std::vector<std::string>& places) {
    for (const auto& place : places)
        if (access(place.c_str(), X_OK) == 0) return place;
    return {};
}

std::string mkntfs_program() { return found_program({"/usr/sbin/mkntfs", "/sbin/mkntfs", "/usr/local/sbin/mkntfs"}); }
std::string ntfs3g_program() { return found_program({"/usr/bin/ntfs-3g", "/bin/ntfs-3g", "/usr/local/bin/ntfs-3g"}); }

// A mounted directory lies on another device than its parent, so differing st_dev values show the
// mount. A failing stat counts as not mounted.
bool is_mounted_on(const std::string& directory) {
    struct stat inside, parent;
    return stat(directory.c_str(), &inside) == 0 && stat((directory + "/..").c_str(), &parent) == 0 &&
           inside.st_dev != parent.st_dev;
}

}  // namespace

NtfsVolume::NtfsVolume(const std::string& options) {
    if (geteuid() != 0) {
        why_not = "mounting an NTFS image with ntfs-3g needs the superuser";
        return;
    }
    // Opened rather than looked up: the node can exist and still refuse to open.
    const int fuse = open("/dev/fuse", O_RDWR);
    if (fuse < 0) {
        why_not = "no usable /dev/fuse here (a container or chroot without it): ntfs-3g cannot mount";
        without_fuse = true;
        return;
    }
    close(fuse);
    if (mkntfs_program().empty() || ntfs3g_program().empty()) {
        why_not = "mkntfs or ntfs-3g is not installed (setup.sh --tests installs the ntfs-3g package)";
        return;
    }
    const std::string directory = make_temp_directory();
    image = directory + "/volume.img";
    mount_point = directory + "/mounted";
    log = directory + "/ntfs-3g.log";
    mkdir(mount_point.c_str(), 0755);
    // truncate gives the file its size without writing data; -F makes mkntfs accept a plain file
    // instead of a block device.
    const ProgramRun made = run_shell("truncate -s " + std::string(image_size) + " " + shell_quoted(image) + " && " +
                                      shell_quoted(mkntfs_program()) + " -F -q -f " + shell_quoted(image) +
                                      " 2>&1");
    if (made.exit_code != 0) {
        why_not = "mkntfs failed: " + made.output;
        return;
    }
    mount(options);
}

NtfsVolume::~NtfsVolume() { unmount(); }

bool NtfsVolume::mount(const std::string& options) {
    const std::string program = ntfs3g_program();
    // no_detach keeps ntfs-3g in the foreground, so the forked pid stays the daemon's and waitpid
    // can tell when it ends. Options "ro" give "no_detach,ro".
    const std::string all_options = "no_detach" + (options.empty() ? "" : "," + options);
    const pid_t child = fork();
    if (child < 0) {
        why_not = "cannot fork";
        return false;
    }
    if (child == 0) {
        // If the test process dies without running the destructor, the daemon is told to end too.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (null < 0 || out < 0) _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl(program.c_str(), program.c_str(), "-o", all_options.c_str(), image.c_str(), mount_point.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    daemon = child;
    const auto deadline = Clock::now() + mount_limit;
    while (Clock::now() < deadline) {
        if (is_mounted_on(mount_point)) return true;
        int status = 0;
        if (waitpid(daemon, &status, WNOHANG) == daemon) {
            daemon = -1;
            why_not = "ntfs-3g ended at once: " + read_file(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stops and reaps the daemon first, so the log is read after its last words.
    unmount();
    why_not = "ntfs-3g mounted nothing within 30 s: " + read_file(log);
    return false;
}

void NtfsVolume::unmount() {
    if (daemon < 0) return;
    if (is_mounted_on(mount_point)) run_shell("umount " + shell_quoted(mount_point) + " 2>&1");
    // The daemon writes the volume out and ends once the mount is gone.
    const auto deadline = Clock::now() + unmount_limit;
    int status = 0;
    bool ended = false;
    while (!(ended = waitpid(daemon, &status, WNOHANG) == daemon) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A daemon that outlives the limit is killed, which can leave a dead mount behind; the lazy
    // umount detaches that even while it is busy.
    if (!ended) {
        kill(daemon, SIGKILL);
        waitpid(daemon, &status, 0);
        run_shell("umount -l " + shell_quoted(mount_point) + " 2>&1");
    }
    daemon = -1;
}

bool NtfsVolume::remount(const std::string& options) {
    unmount();
    return mount(options);
}

long ntfs_word_by_getfattr(const std::string& path) {
    const ProgramRun run = run_shell("getfattr --absolute-names -e hex -n system.ntfs_attrib_be " +
                                     shell_quoted(path) + " 2>/dev/null");
    // "# file: PATH", then "system.ntfs_attrib_be=0x00000026".
    const size_t at = run.output.find("system.ntfs_attrib_be=0x");
    if (run.exit_code != 0 || at == std::string::npos) return -1;
    // Offset 22 skips "system.ntfs_attrib_be=" and lands on "0x", which strtol accepts in base 16:
    // 0x00000026 gives 38.
    return std::strtol(run.output.c_str() + at + 22, nullptr, 16);
}

bool set_ntfs_word_by_setfattr(const std::string& path, uint32_t word) {
    char value[16];
    // setfattr takes a 0x value as raw bytes, so the zero padding matters: 0x26 becomes
    // "0x00000026", four bytes with the highest first.
    std::snprintf(value, sizeof value, "0x%08x", word);
    return run_shell("setfattr -n system.ntfs_attrib_be -v " + std::string(value) + " " + shell_quoted(path) +
                     " 2>&1")
               .exit_code == 0;
}

bool set_ntfs_dos_name_by_setfattr(const std::string& path, const std::string& name) {
    return run_shell("setfattr -n system.ntfs_dos_name -v " + shell_quoted(name) + " " + shell_quoted(path) + " 2>&1")
               .exit_code == 0;
}

}  // namespace q7test
