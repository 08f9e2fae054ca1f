#include "pc/dos/dos_area.hpp"

#include <string>

#include "pc/layout.hpp"

namespace pc::dos {

namespace {

constexpr uint16_t kernel = layout::dos_kernel_segment;
constexpr uint8_t far_return = 0xCB;

// Device drivers are called far at their strategy and interrupt routines;
// the stand-in's devices answer in the host, so both are a bare return.
constexpr uint16_t device_routine = layout::dos_device_routine_offset;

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

void write_device_chain(Memory& memory) {
    const int count = int(std::size(character_devices));
    for (int i = 0; i < count; ++i) {
        const auto at = uint16_t(i * header_size);
        const bool last = i + 1 == count;
        memory.write_word(kernel, at, last ? 0xFFFF : uint16_t(at + header_size));
        memory.write_word(kernel, uint16_t(at + 2), last ? 0xFFFF : kernel);
        memory.write_word(kernel, uint16_t(at + 4), character_devices[i].attributes);
        memory.write_word(kernel, uint16_t(at + 6), device_routine);
        memory.write_word(kernel, uint16_t(at + 8), device_routine);
        for (uint16_t c = 0; c < 8; ++c)
            memory.write_byte(kernel, uint16_t(at + 10 + c), uint8_t(character_devices[i].name[c]));
    }
    memory.write_byte(kernel, device_routine, far_return);
}

}  // namespace

void lay_dos_area(Memory& memory) { write_device_chain(memory); }

}  // namespace pc::dos
