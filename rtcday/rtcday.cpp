// RTCDAY: shows the date that the battery-backed real-time clock keeps.
#include <string>

#include "common/gateway.hpp"
#include "common/program.hpp"

const char module_name[9] = "RTCDAY  ";

namespace {

constexpr int16_t time_of_day_services = 26;  // interrupt 1Ah
constexpr int16_t read_clock_date = 0x0400;

// A register word that carries an unsigned quantity, as 0..65535.
int32_t to_unsigned(int16_t word) { return word < 0 ? int32_t(word) + 65536 : word; }

struct DateBytes {
    int16_t century = 0;
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
};

// The decimal digits of each half of a packed BCD byte, side by side:
// 04h gives "04", 1Ah gives "110".
std::string bcd_digits(int16_t byte) {
    return std::to_string(byte / 16) + std::to_string(byte & 15);
}

DateBytes split_date(const RegisterSet& reply) {
    const int32_t cx = to_unsigned(reply.cx);
    const int32_t dx = to_unsigned(reply.dx);
    return {int16_t(cx / 256), int16_t(cx & 255), int16_t(dx / 256), int16_t(dx & 255)};
}

void print_date_line(const char* label, const std::string& digits) {
    print_text(label, PrintEnd::Stay);
    print_text(digits, PrintEnd::NewLine);
}

}  // namespace

void program_main() {
    clear_screen();
    print_text("Q7 Demo of reading the RTC Date using interrupts", PrintEnd::NewLine);

    RegisterSet request, reply;
    request.ax = read_clock_date;
    int16_t number = time_of_day_services;
    call_interrupt(number, request, reply);

    if (reply.flags & carry_flag) {
        print_text("ERROR:  RTC reports a dead battery.", PrintEnd::NewLine);
        end_program();
    }

    const DateBytes date = split_date(reply);
    const std::string century_text = bcd_digits(date.century);
    const std::string year_text = bcd_digits(date.year);
    const std::string month_text = bcd_digits(date.month);
    const std::string day_text = bcd_digits(date.day);

    move_cursor(4, 1);
    print_date_line("Century.....:  ", century_text);
    print_date_line("Year........:  ", year_text);
    print_date_line("Month.......:  ", month_text);
    print_date_line("Day.........:  ", day_text);
    end_program();
}
