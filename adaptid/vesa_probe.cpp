/*
 * Calls interrupt 10h, function 4F00h, with ES:DI pointing at a reserved buffer and judges the
 * answer in two steps: the status in AX, then four signature bytes at the returned address. The
 * signature stays empty unless the status is good, so a failed call and a wrong signature lead to
 * the same message.
 */
#include "adaptid/vesa_probe.hpp"

#include <string>

#include "adaptid/register_bytes.hpp"
#include "common/console.hpp"
#include "common/gateway.hpp"
#include "common/memory.hpp"
#include "common/registers.hpp"

namespace {

constexpr uint16_t information_buffer_size = 256;

// The byte at `index` of the block whose address the firmware returned.
int16_t block_byte(const RegisterSetEx& reply, int32_t index) {
    // Both halves are widened before the addition: a DI of 8000h is held as -32768 and becomes
    // 32768, so index 5 reads offset 32773 and not a negative one.
    return peek_byte(to_unsigned(reply.es), to_unsigned(reply.di) + index);
}

std::string read_signature(const RegisterSetEx& reply) {
    std::string signature;
    for (int32_t i = 0; i < 4; ++i) signature += char(block_byte(reply, i));
    return signature;
}

void print_empty_line() { print_text("", PrintEnd::NewLine); }

// The version word's high byte (offset 5) is the major version, its low
// byte (offset 4) the minor one.
void print_confirmation(const RegisterSetEx& reply, const std::string& signature) {
    print_empty_line();
    print_text("VESA extensions confirmed", PrintEnd::NewLine);
    print_empty_line();
    const int16_t minor_version = block_byte(reply, 4);
    const int16_t major_version = block_byte(reply, 5);
    print_text("Vesa Signature..............:  ", PrintEnd::Stay);
    print_text(signature, PrintEnd::NewLine);
    print_text("High Level Version Number...:  ", PrintEnd::Stay);
    print_int(major_version, PrintEnd::NewLine);
    print_text("Low Level Version Number....:  ", PrintEnd::Stay);
    print_int(minor_version, PrintEnd::NewLine);
}

}  // namespace

void probe_vesa() {
    const DataBlock information_buffer = reserve_data(information_buffer_size);
    std::string signature;

    RegisterSetEx request;
    RegisterSetEx reply;
    request.ax = 0x4F00;
    request.es = int16_t(information_buffer.segment);
    request.di = int16_t(information_buffer.offset);
    int16_t video_interrupt = 16;
    call_interrupt_ex(video_interrupt, request, reply);

    const int16_t ah = high_byte(reply.ax);
    const int16_t al = low_byte(reply.ax);

    // AL = 4Fh says that the function is supported and AH = 0 that it succeeded; the block is read
    // only when both hold.
    if (al == 0x4F && ah == 0x00) {
        signature = read_signature(reply);
        if (signature == "VESA") print_confirmation(reply, signature);
    }
    if (signature != "VESA") {
        print_empty_line();
        print_text("Not VESA Compliant", PrintEnd::NewLine);
        print_empty_line();
    }
    // A failed call has already printed the not-compliant message above, because its signature is
    // still empty; this text comes in addition.
    if (al == 0x4F && ah == 0x01) {
        print_empty_line();
        print_empty_line();
        print_text("Error executing VESA identification.", PrintEnd::NewLine);
    }
    print_empty_line();
    print_empty_line();
    end_program();
}
