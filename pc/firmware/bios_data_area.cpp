#include "pc/firmware/bios_data_area.hpp"

#include <time.h>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

constexpr uint16_t data = layout::bios_data_segment;
namespace bda = layout::bda;

// Diskette drive present, maths coprocessor, initial video 80x25 colour,
// one diskette drive, two serial ports, one printer.
constexpr uint16_t equipment_word = 0x0001 | 0x0002 | (2 << 4) | (0 << 6) | (2 << 9) | (1 << 14);
constexpr uint16_t base_memory_kib = 640;  // no extended BIOS data area below it
// The keyboard buffer where it always lies, 16 keys of a word each.
constexpr uint16_t keyboard_buffer_end = bda::keyboard_buffer + 32;
constexpr uint8_t num_lock_on = 0x20;
constexpr uint8_t num_lock_led = 0x02;
constexpr uint8_t enhanced_keyboard = 0x10;

// The timer chip's 1.19 MHz divided by its full count of 65536, as the
// firmware counts it: 1800B0h ticks make a day, when the count starts over.
constexpr uint64_t ticks_per_day = 0x1800B0;
constexpr uint64_t milliseconds_per_day = 86400000;

uint32_t milliseconds_since_local_midnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const uint32_t seconds = uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return seconds * 1000 + uint32_t(now.tv_nsec / 1000000);
}

void write_ports(Memory& memory) {
    memory.write_word(data, bda::serial_ports, 0x03F8);      // COM1
    memory.write_word(data, bda::serial_ports + 2, 0x02F8);  // COM2
    memory.write_word(data, bda::printer_ports, 0x0378);     // LPT1
    for (uint16_t i = 0; i < 3; ++i) memory.write_byte(data, uint16_t(bda::printer_timeouts + i), 0x14);
    for (uint16_t i = 0; i < 4; ++i) memory.write_byte(data, uint16_t(bda::serial_timeouts + i), 0x01);
}

void write_keyboard_state(Memory& memory) {
    memory.write_byte(data, bda::keyboard_flags, num_lock_on);
    memory.write_word(data, bda::keyboard_head, bda::keyboard_buffer);
    memory.write_word(data, bda::keyboard_tail, bda::keyboard_buffer);  // the buffer is empty
    memory.write_word(data, bda::keyboard_buffer_start, bda::keyboard_buffer);
    memory.write_word(data, bda::keyboard_buffer_end, keyboard_buffer_end);
    memory.write_byte(data, bda::keyboard_status, enhanced_keyboard);
    memory.write_byte(data, bda::keyboard_leds, num_lock_led);
}

}  // namespace

uint32_t timer_ticks_at(uint32_t milliseconds_since_midnight) {
    const uint64_t ticks = uint64_t(milliseconds_since_midnight) * ticks_per_day / milliseconds_per_day;
    return uint32_t(ticks < ticks_per_day ? ticks : ticks_per_day - 1);
}

void build_bios_data_area(Memory& memory) {
    write_ports(memory);
    memory.write_word(data, bda::equipment, equipment_word);
    memory.write_word(data, bda::memory_kib, base_memory_kib);
    write_keyboard_state(memory);
    const uint32_t ticks = timer_ticks_at(milliseconds_since_local_midnight());
    memory.write_word(data, bda::timer_ticks, uint16_t(ticks & 0xFFFF));
    memory.write_word(data, bda::timer_ticks + 2, uint16_t(ticks >> 16));
    memory.write_byte(data, bda::hard_disks, 1);
}

}  // namespace pc::firmware
