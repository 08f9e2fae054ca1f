#include "pc/firmware/bios_data_area.hpp"

#include <time.h>

#include "pc/layout.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

constexpr uint16_t bda = layout::bios_data_segment;

// Diskette drive present, maths coprocessor, initial video 80x25 colour,
// one diskette drive, two serial ports, one printer.
constexpr uint16_t equipment_word = 0x0001 | 0x0002 | (2 << 4) | (0 << 6) | (2 << 9) | (1 << 14);
constexpr uint16_t base_memory_kib = 640;  // no extended BIOS data area below it
constexpr uint16_t keyboard_buffer_start = 0x001E;
constexpr uint16_t keyboard_buffer_end = 0x003E;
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
    memory.write_word(bda, 0x00, 0x03F8);  // COM1
    memory.write_word(bda, 0x02, 0x02F8);  // COM2
    memory.write_word(bda, 0x08, 0x0378);  // LPT1
    for (uint16_t at = 0x78; at < 0x7B; ++at) memory.write_byte(bda, at, 0x14);  // printer timeouts
    for (uint16_t at = 0x7C; at < 0x80; ++at) memory.write_byte(bda, at, 0x01);  // serial timeouts
}

void write_keyboard_state(Memory& memory) {
    memory.write_byte(bda, 0x17, num_lock_on);
    memory.write_word(bda, 0x1A, keyboard_buffer_start);  // head
    memory.write_word(bda, 0x1C, keyboard_buffer_start);  // tail: the buffer is empty
    memory.write_word(bda, 0x80, keyboard_buffer_start);
    memory.write_word(bda, 0x82, keyboard_buffer_end);
    memory.write_byte(bda, 0x96, enhanced_keyboard);
    memory.write_byte(bda, 0x97, num_lock_led);
}

}  // namespace

uint32_t timer_ticks_at(uint32_t milliseconds_since_midnight) {
    const uint64_t ticks = uint64_t(milliseconds_since_midnight) * ticks_per_day / milliseconds_per_day;
    return uint32_t(ticks < ticks_per_day ? ticks : ticks_per_day - 1);
}

void build_bios_data_area(Memory& memory) {
    write_ports(memory);
    memory.write_word(bda, 0x10, equipment_word);
    memory.write_word(bda, 0x13, base_memory_kib);
    write_keyboard_state(memory);
    const uint32_t ticks = timer_ticks_at(milliseconds_since_local_midnight());
    memory.write_word(bda, 0x6C, uint16_t(ticks & 0xFFFF));
    memory.write_word(bda, 0x6E, uint16_t(ticks >> 16));
    memory.write_byte(bda, 0x75, 1);  // one hard disk
}

}  // namespace pc::firmware
