#pragma once
// The time-of-day firmware: interrupt 1Ah over the battery-backed clock.
#include <optional>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"

namespace pc::firmware {

// The clock chip as the description sets it, or running on the host's
// local date when it says nothing.
class Clock {
public:
    explicit Clock(const MachineDescription& description) : setting_(description.clock) {}
    void interrupt(CpuRegisters& registers) const;

private:
    void read_date(CpuRegisters& registers) const;

    std::optional<ClockDescription> setting_;
};

}  // namespace pc::firmware
