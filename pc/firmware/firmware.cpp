#include "pc/firmware/firmware.hpp"

#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/vector_table.hpp"

namespace pc::firmware {

namespace {

constexpr FirmwareService firmware_services[] = {
    {0x02, entry::nmi, nullptr},
    {0x05, entry::print_screen, nullptr},
    {0x08, entry::timer_irq, nullptr},
    {0x09, entry::keyboard_irq, nullptr},
    {0x0E, entry::diskette_irq, nullptr},
    {0x10, entry::video, &Firmware::video_service},  // until a video ROM takes the vector
    {0x11, entry::equipment, nullptr},
    {0x12, entry::memory_size, nullptr},
    {0x13, entry::disk, nullptr},
    {0x14, entry::serial, nullptr},
    {0x15, entry::system_services, nullptr},
    {0x16, entry::keyboard, nullptr},
    {0x17, entry::printer, nullptr},
    {0x19, entry::bootstrap, nullptr},
    {0x1A, entry::time_of_day, &Firmware::time_of_day},
    {0x40, entry::diskette, nullptr},
    {every_other_vector, entry::dummy_return, nullptr},
};

// Vectors that point at tables of data in the firmware, not at code.
struct FirmwareTable {
    uint8_t vector;
    uint16_t entry;
};
constexpr FirmwareTable firmware_tables[] = {
    {0x1D, entry::video_parameters},     {0x1E, entry::diskette_parameters},
    {0x41, entry::hard_disk_parameters}, {0x43, entry::graphics_font},
    {0x46, entry::hard_disk_parameters},
};

// Vectors nobody sets stay 0000:0000: the upper font (1Fh) until a video
// ROM sets it, the user vectors 60h-67h and all from 78h up.
bool left_empty(int number) { return number == 0x1F || (number >= 0x60 && number <= 0x67) || number >= 0x78; }

}  // namespace

Firmware::Firmware(const MachineDescription& description, Memory& memory, GuestCpu& cpu)
    : clock_(description), video_(description, memory, cpu) {}

const FirmwareService* Firmware::service_at(uint32_t linear) {
    // Every entry point lies in the system ROM's segment: one compare for
    // every other address (DOS's, asked at each of the program's calls).
    if (linear < linear_address_of(firmware_entry(0))) return nullptr;
    for (const FirmwareService& service : firmware_services)
        if (linear_address_of(firmware_entry(service.entry)) == linear) return &service;
    return nullptr;
}

void Firmware::answer(const FirmwareService& service, CpuRegisters& registers) {
    if (service.answer) (this->*service.answer)(registers);
}

// DOS takes its own vectors (00h, 20h-2Fh) when it starts; until then they
// lead to the common IRET like every vector the firmware does not serve.
void lay_vector_table(Memory& memory) {
    for (int number = 0; number < 256; ++number)
        write_vector(memory, uint8_t(number),
                     left_empty(number) ? FarPointer{0, 0} : firmware_entry(entry::dummy_return));
    for (const FirmwareService& service : firmware_services)
        if (service.vector != every_other_vector)
            write_vector(memory, uint8_t(service.vector), firmware_entry(service.entry));
    for (const FirmwareTable& table : firmware_tables) write_vector(memory, table.vector, firmware_entry(table.entry));
}

}  // namespace pc::firmware
