#pragma once
// The system firmware: its services, each behind its entry point in the
// F000h segment, and the tables of data some vectors point at. One table
// holds every service: the vector that leads to it at power-on, its entry
// point, and the member that answers there. A new service is one row and
// one function.
#include <cstdint>

#include "pc/cpu_registers.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/firmware/clock.hpp"
#include "pc/firmware/video_bios.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

class Firmware;

// The entry point every vector without a service of its own points at.
constexpr int every_other_vector = -1;

struct FirmwareService {
    int vector;      // 0..255, or every_other_vector
    uint16_t entry;  // its offset in the F000h segment
    // Null: an entry point without a modelled service; the registers come
    // back unchanged.
    void (Firmware::*answer)(CpuRegisters&);
};

class Firmware {
public:
    // Made once the memory map is laid (lay_memory_map), so that the video
    // firmware finds the ROM image there.
    Firmware(const MachineDescription& description, Memory& memory, GuestCpu& cpu);

    // The service whose entry point is at `linear`, or null.
    static const FirmwareService* service_at(uint32_t linear);
    void answer(const FirmwareService& service, CpuRegisters& registers);

    VideoFirmware& video() { return video_; }

    // The services, as their rows name them.
    void video_service(CpuRegisters& registers) { video_.interrupt(registers); }
    void time_of_day(CpuRegisters& registers) { clock_.interrupt(registers); }

private:
    Clock clock_;
    VideoFirmware video_;
};

// The vector table as the firmware leaves it, before DOS: each vector at
// its service, at its table of data, at the common IRET, or 0000:0000.
void lay_vector_table(Memory& memory);

}  // namespace pc::firmware
