#include "pc/firmware/clock.hpp"

#include <ctime>

namespace pc::firmware {

namespace {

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

}  // namespace

// Function 04h: read the clock's date. Carry set means the clock does not
// run (its battery failed); the other registers are then left alone.
void Clock::read_date(CpuRegisters& registers) const {
    if (setting_ && setting_->kind == ClockDescription::Kind::Stopped) {
        registers.set_carry(true);
        return;
    }
    if (setting_ && setting_->kind == ClockDescription::Kind::Registers) {
        registers.cx = setting_->cx;
        registers.dx = setting_->dx;
    } else {
        CmosDate date = host_local_date();
        if (setting_) {
            const int year = setting_->year;
            date = {to_bcd(year / 100), to_bcd(year % 100), to_bcd(setting_->month), to_bcd(setting_->day)};
        }
        registers.cx = uint16_t(date.century << 8 | date.year);
        registers.dx = uint16_t(date.month << 8 | date.day);
    }
    registers.set_carry(false);
}

void Clock::interrupt(CpuRegisters& registers) const {
    switch (registers.ah()) {
        case 0x04: read_date(registers); break;
        default: break;  // not known here: registers unchanged
    }
}

}  // namespace pc::firmware
