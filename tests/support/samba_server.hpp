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

// How the share keeps DOS attributes, as smb.conf says it.
struct SambaAttributeSettings {
    // In user.DOSATTRIB alone, nothing taken from the mode (Samba's
    // default, with the mode-bit mappings off).
    static SambaAttributeSettings in_record(const std::string& map_readonly = "no") {
        return {"store dos attributes = yes\nmap archive = no\nmap hidden = no\nmap system = no\n"
                "map readonly = " + map_readonly + "\n"};
    }
    // The old mapping onto the mode: read-only the owner's missing write
    // bit, archive, system and hidden the owner's, group's and others'
    // execute bits (a create mask that lets Samba set all three).
    static SambaAttributeSettings in_mode_bits() {
        return {"store dos attributes = no\nmap archive = yes\nmap hidden = yes\nmap system = yes\n"
                "map readonly = yes\ncreate mask = 0777\n"};
    }
    // No record: read-only and archive mapped onto the mode, hidden and
    // system nowhere (a change of them is taken and dropped).
    static SambaAttributeSettings on_the_mode_alone() {
        return {"store dos attributes = no\nmap archive = yes\nmap hidden = no\nmap system = no\n"
                "map readonly = yes\n"};
    }
    bool in_record_alone() const { return lines.rfind("store dos attributes = yes", 0) == 0; }
    std::string lines;  // smb.conf's, one setting each
};

class SambaServer {
public:
    // Starts smbd and waits (bounded) until it takes connections. When it
    // cannot, `failure()` says why and nothing is left running.
    explicit SambaServer(SambaGuest guest = SambaGuest::TestsUser,
                         SambaAttributeSettings attributes = SambaAttributeSettings::in_record());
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

    std::string root, share_directory, configuration, log, guest_account, attribute_lines;
    int port = 0;
    pid_t server = -1;
    std::string why_not;
};

// The attribute words that smbclient's `allinfo` commands showed, in
// order ("attributes: RH (3)" gives 3).
std::vector<int> allinfo_attributes(const std::string& allinfo_output);

}  // namespace q7test
