#pragma once
// A real Samba server for one test: smbd on 127.0.0.1 at a free
// unprivileged port, with a configuration, state and log of its own in a
// temporary directory, serving one guest share over a directory of its
// own, stopped when the record goes. smbclient talks to it.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace q7test {

// Whom smbd acts as for its guests: the user running the test, or a
// normal user in any case (under the superuser, "nobody", which then owns
// the share).
enum class SambaGuest { TestsUser, NormalUser };

// Where smbd keeps a file's DOS attributes: in user.DOSATTRIB, none read
// from the mode; or without a record, read-only and archive mapped onto
// the mode and hidden and system nowhere (a change of them is taken and
// dropped).
enum class SambaAttributes { Stored, OnTheModeAlone };

class SambaServer {
public:
    // Starts smbd and waits (bounded) until it takes connections. When it
    // cannot, `failure()` says why and nothing is left running.
    explicit SambaServer(SambaGuest guest = SambaGuest::TestsUser,
                         SambaAttributes attributes = SambaAttributes::Stored);
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    const std::string& failure() const { return why_not; }
    // The shared directory on the host.
    const std::string& share() const { return share_directory; }
    // Where the share is served: //127.0.0.1/share at this port.
    int listening_port() const { return port; }

    // smbclient against the share with `commands` (separated by ";"), as
    // a guest, bounded in time; its standard output and error together.
    ProgramRun client(const std::string& commands) const;

private:
    bool start_on(int port, std::string& why);
    void stop();

    std::string root, share_directory, configuration, log, guest_account;
    SambaAttributes attributes = SambaAttributes::Stored;
    int port = 0;
    pid_t server = -1;
    std::string why_not;
};

// The attribute words that smbclient's `allinfo` commands showed, in
// order ("attributes: RH (3)" gives 3).
std::vector<int> allinfo_attributes(const std::string& allinfo_output);

}  // namespace q7test
