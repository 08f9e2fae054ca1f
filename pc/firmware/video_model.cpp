#include "pc/firmware/video_model.hpp"

#include "pc/firmware/video_model_rom.hpp"
#include "pc/firmware/video_vbe_information.hpp"

namespace pc::firmware {

namespace {

// Empty: firmware without the service.
std::optional<CombinationDescription> combination_answer;
std::optional<VbeDescription> vbe_answer;
ModelRomData rom_data;

constexpr uint16_t vbe_success = 0x004F;

void read_display_combination(CpuRegisters& registers) {
    if (!combination_answer) return;
    registers.set_al(0x1A);
    registers.set_bl(combination_answer->active);
    registers.set_bh(combination_answer->inactive);
}

void report_controller_information(CpuRegisters& registers) {
    if (!vbe_answer) return;
    registers.ax = vbe_answer->status;
    if (vbe_answer->status != vbe_success) return;
    write_controller_information(registers.es, registers.di, *vbe_answer, rom_data);
}

}  // namespace

void start_video_model(const std::optional<VideoDescription>& video) {
    combination_answer = CombinationDescription{};
    vbe_answer = VbeDescription{};
    if (video && video->combination) combination_answer = *video->combination;
    if (video && video->vbe) vbe_answer = *video->vbe;
    rom_data = lay_model_rom_data();
}

void modelled_video_interrupt(CpuRegisters& registers) {
    if (registers.ax == 0x1A00) read_display_combination(registers);
    else if (registers.ax == 0x4F00) report_controller_information(registers);
}

}  // namespace pc::firmware
