#pragma once
// A SambaServer's share mounted by the kernel's cifs client (SMB 3.1.1, as
// a guest) on a directory of its own, unmounted when the record goes. It
// needs the superuser and a kernel with cifs (Debian 12's has it; the lab
// on that kernel runs it); where either is missing, or the server did not
// start, `failure()` says so.
#include <unistd.h>

#include <string>

#include "support/run_program.hpp"
#include "support/samba_server.hpp"

namespace q7test {

class CifsMount {
public:
    explicit CifsMount(const SambaServer& server) {
        if (!server.failure().empty()) {
            why_not = "no server to mount: " + server.failure();
            return;
        }
        if (geteuid() != 0) {
            why_not = "mounting an SMB share needs the superuser";
            return;
        }
        point = make_temp_directory();
        const ProgramRun run =
            run_shell("mount -t cifs //127.0.0.1/share " + shell_quoted(point) +
                      " -o vers=3.1.1,guest,port=" + std::to_string(server.listening_port()) + " 2>&1");
        mounted = run.exit_code == 0;
        if (!mounted)
            why_not = run.output.find("unknown filesystem type") != std::string::npos ||
                              run.output.find("No such device") != std::string::npos
                          ? "this kernel has no cifs client (the lab on Debian 12's kernel has)"
                          : "cannot mount the share: " + run.output;
    }
    ~CifsMount() {
        if (mounted) run_shell("umount " + shell_quoted(point) + " 2>&1");
    }
    CifsMount(const CifsMount&) = delete;
    CifsMount& operator=(const CifsMount&) = delete;

    const std::string& failure() const { return why_not; }
    const std::string& root() const { return point; }

private:
    std::string point, why_not;
    bool mounted = false;
};

}  // namespace q7test
