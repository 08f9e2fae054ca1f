#include "pc/firmware/vector_table.hpp"

#include "pc/firmware/entry_points.hpp"
#include "pc/memory.hpp"

namespace pc::firmware {

namespace {

// Vectors that DOS takes at boot: the divide error and its own 20h-2Fh.
bool owned_by_dos(int number) { return number == 0x00 || (number >= 0x20 && number <= 0x2F); }

// Vectors nobody sets stay 0000:0000: the user vectors 60h-67h and all
// from 78h up.
bool left_empty(int number) { return (number >= 0x60 && number <= 0x67) || number >= 0x78; }

struct FirmwareVector {
    int number;
    uint16_t offset;
};

constexpr FirmwareVector firmware_vectors[] = {
    {0x02, entry::nmi},          {0x05, entry::print_screen},   {0x08, entry::timer_irq},
    {0x09, entry::keyboard_irq}, {0x0E, entry::diskette_irq},   {0x10, entry::video},
    {0x11, entry::equipment},    {0x12, entry::memory_size},    {0x13, entry::disk},
    {0x14, entry::serial},       {0x15, entry::system_services}, {0x16, entry::keyboard},
    {0x17, entry::printer},      {0x19, entry::bootstrap},      {0x1A, entry::time_of_day},
    {0x1D, entry::video_parameters}, {0x1E, entry::diskette_parameters},
    {0x40, entry::diskette},     {0x41, entry::hard_disk_parameters},
    {0x43, entry::graphics_font}, {0x46, entry::hard_disk_parameters},
};

void set_vector(int number, FarPointer target) { write_vector(uint8_t(number), target); }

}  // namespace

FarPointer read_vector(uint8_t number) {
    const uint16_t at = vector_offset(number);
    return {read_word(layout::vector_table_segment, uint16_t(at + 2)), read_word(layout::vector_table_segment, at)};
}

void write_vector(uint8_t number, FarPointer target) {
    const uint16_t at = vector_offset(number);
    write_word(layout::vector_table_segment, at, target.offset);
    write_word(layout::vector_table_segment, uint16_t(at + 2), target.segment);
}

void build_vector_table() {
    for (int number = 0; number < 256; ++number) {
        if (owned_by_dos(number)) set_vector(number, dos_entry(uint8_t(number)));
        else if (left_empty(number) || number == 0x1F) set_vector(number, {0, 0});  // 1Fh: no font
        else set_vector(number, firmware_entry(entry::dummy_return));
    }
    for (const FirmwareVector& vector : firmware_vectors)
        set_vector(vector.number, firmware_entry(vector.offset));
}

}  // namespace pc::firmware
