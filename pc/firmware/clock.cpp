#include "pc/firmware/clock.hpp"

#include <ctime>

namespace pc::firmware {

namespace {

ClockDescription clock_setting;
bool clock_described = false;

uint8_t to_bcd(int value) { return uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

struct CmosDate {
    uint8_t century, year, month, day;  // packed BCD, as the clock chip keeps them
};

CmosDate host_local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    return {to_bcd(year / 100), to_bcd(year % 100), to_bcd(local.tm_mon + 1), to_bcd(local.tm_mday)};
}

// Function 04h: read the clock's date. Carry set means the clock does not
// run (its battery failed); the other registers are then left alone.
void read_date(CpuRegisters& registers) {
    if (clock_described && clock_setting.kind == ClockDescription::Kind::Stopped) {
        registers.set_carry(true);
        return;
    }
    if (clock_described && clock_setting.kind == ClockDescription::Kind::Registers) {
        registers.cx = clock_setting.cx;
        registers.dx = clock_setting.dx;
    } else {
        CmosDate date = host_local_date();
        if (clock_described) {
            const int year = clock_setting.year;
            date = {to_bcd(year / 100), to_bcd(year % 100), to_bcd(clock_setting.month), to_bcd(clock_setting.day)};
        }
        registers.cx = uint16_t(date.century << 8 | date.year);
        registers.dx = uint16_t(date.month << 8 | date.day);
    }
    registers.set_carry(false);
}

}  // namespace

void start_clock(const MachineDescription& description) {
    clock_described = description.clock.has_value();
    if (clock_described) clock_setting = *description.clock;
}

void clock_interrupt(CpuRegisters& registers) {
    switch (registers.ah()) {
        case 0x04: read_date(registers); break;
        default: break;  // not known here: registers unchanged
    }
}

}  // namespace pc::firmware
