/*
 * Asks interrupt 10h, function 1A00h, for the display combination and prints the two codes it
 * returns in BX as text. AL in the reply decides first whether the service exists; BX is split
 * only after that check, its low byte for the active adapter and its high byte for the inactive
 * one. Both bytes go through the same line printer, which looks the text up in one table.
 */
#include "adaptid/adapter_report.hpp"

#include "adaptid/register_bytes.hpp"
#include "common/console.hpp"
#include "common/gateway.hpp"
#include "common/registers.hpp"

std::optional<std::string> adapter_description(int16_t code) {
    switch (code) {
        // The callers pass a widened byte from 0 to 255, so FFh arrives as 255; a sign-extended -1
        // would miss this case.
        case 0xFF: return "Unknown video card";
        case 0x00: return "No adapter located";
        case 0x01: return "MDA adapter with monochrome monitor";
        case 0x02: return "CGA adapter with color monitor";
        case 0x04: return "EGA adapter with EGA or multisynch monitor";
        case 0x05: return "EGA adapter with a monochrome monitor";
        case 0x07: return "VGA adapter with an analog monochrome monitor";
        case 0x08: return "VGA adapter with an analog color monitor";
        default: return std::nullopt;
    }
}

namespace {

// Five blanks, then the code's text and a line end; a code without a text
// leaves the cursor behind the blanks for the next line end to close.
void print_adapter_line(int16_t code) {
    print_text("     ", PrintEnd::Stay);
    const std::optional<std::string> text = adapter_description(code);
    if (text) print_text(*text, PrintEnd::NewLine);
}

}  // namespace

void report_adapters() {
    RegisterSet request;
    RegisterSet reply;
    request.ax = 0x1A00;
    int16_t video_interrupt = 16;
    call_interrupt(video_interrupt, request, reply);

    const int16_t al = low_byte(reply.ax);
    if (al != 0x1A) {
        print_text("This test requires VGA", PrintEnd::NewLine);
        end_program();
    }

    print_text("Active Video Adapter:", PrintEnd::NewLine);
    print_adapter_line(low_byte(reply.bx));
    print_text("", PrintEnd::NewLine);
    print_text("Inactive Video Adapter:", PrintEnd::NewLine);
    print_adapter_line(high_byte(reply.bx));
}
