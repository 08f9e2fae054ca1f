#include "pc/firmware/dos_area.hpp"

#include <string>

#include "pc/firmware/entry_points.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

constexpr uint16_t kernel = layout::dos_kernel_segment;
constexpr uint8_t iret = 0xCF;
constexpr uint8_t far_return = 0xCB;

// Device drivers are called far at their strategy and interrupt routines;
// the stand-in's devices answer in the host, so both are a bare return.
constexpr uint16_t device_routine = 0x0200;

struct DeviceHeader {
    const char* name;  // 8 characters, blank-filled
    uint16_t attributes;
};

constexpr DeviceHeader character_devices[] = {
    {"CON     ", 0x8013},  // standard input and output, fast output
    {"AUX     ", 0x8000},
    {"PRN     ", 0xA0C0},
    {"CLOCK$  ", 0x8008},
};
constexpr uint16_t header_size = 18;

void write_device_chain() {
    const int count = int(std::size(character_devices));
    for (int i = 0; i < count; ++i) {
        const auto at = uint16_t(i * header_size);
        const bool last = i + 1 == count;
        write_word(kernel, at, last ? 0xFFFF : uint16_t(at + header_size));
        write_word(kernel, uint16_t(at + 2), last ? 0xFFFF : kernel);
        write_word(kernel, uint16_t(at + 4), character_devices[i].attributes);
        write_word(kernel, uint16_t(at + 6), device_routine);
        write_word(kernel, uint16_t(at + 8), device_routine);
        for (uint16_t c = 0; c < 8; ++c)
            write_byte(kernel, uint16_t(at + 10 + c), uint8_t(character_devices[i].name[c]));
    }
    write_byte(kernel, device_routine, far_return);
}

void write_service_entries() {
    write_byte(kernel, dos_entry(0x00).offset, iret);
    for (int number = 0x20; number <= 0x2F; ++number)
        write_byte(kernel, dos_entry(uint8_t(number)).offset, iret);
}

}  // namespace

void build_dos_area() {
    write_device_chain();
    write_service_entries();
}

}  // namespace pc::firmware
