/*
 * Answers two interrupt 10h functions from settings fixed at construction. The constructor also
 * lays the texts and mode list, whose places are kept for the information block.
 */
#include "pc/firmware/video_model.hpp"

#include "pc/firmware/video_vbe_information.hpp"

namespace pc::firmware {

namespace {

constexpr uint16_t vbe_success = 0x004F;

}  // namespace

// Both answers start from the default descriptions, and a described value replaces its own default
// alone.
VideoModel::VideoModel(const std::optional<VideoDescription>& video, Memory& memory)
    : memory_(memory),
      combination_answer_(CombinationDescription{}),
      vbe_answer_(VbeDescription{}),
      rom_data_(lay_model_rom_data(memory)) {
    if (video && video->combination) combination_answer_ = *video->combination;
    if (video && video->vbe) vbe_answer_ = *video->vbe;
}

void VideoModel::read_display_combination(CpuRegisters& registers) const {
    if (!combination_answer_) return;
    registers.set_al(0x1A);
    registers.set_bl(combination_answer_->active);
    registers.set_bh(combination_answer_->inactive);
}

void VideoModel::report_controller_information(CpuRegisters& registers) {
    if (!vbe_answer_) return;
    registers.ax = vbe_answer_->status;
    // Any status other than 004Fh goes back in AX by itself; the caller's block at ES:DI stays
    // untouched.
    if (vbe_answer_->status != vbe_success) return;
    write_controller_information(memory_, registers.es, registers.di, *vbe_answer_, rom_data_);
}

void VideoModel::interrupt(CpuRegisters& registers) {
    if (registers.ax == 0x1A00) read_display_combination(registers);
    else if (registers.ax == 0x4F00) report_controller_information(registers);
}

}  // namespace pc::firmware
