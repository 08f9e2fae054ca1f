// ADAPTID: names the display adapters that the video firmware reports and
// probes for the VESA BIOS Extension.
#include "adaptid/adapter_report.hpp"
#include "adaptid/vesa_probe.hpp"
#include "common/console.hpp"
#include "common/program.hpp"

const char module_name[9] = "ADAPTID ";

void program_main() {
    clear_screen();
    print_text("Q7 Software VGA Identification Demo.", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    report_adapters();
    probe_vesa();
}
