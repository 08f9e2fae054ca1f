#pragma once
// The stand-in PC as a whole: one Machine object per program run. Making
// it powers the PC on, in the order a PC starts (pc/machine.cpp). The
// program's end (end_program), or else destroying it, ends DOS's
// searches, puts the terminal back and writes the screen snapshot.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/description/machine_description.hpp"
#include "pc/dos/dos_services.hpp"
#include "pc/firmware/firmware.hpp"
#include "pc/firmware/video_ports.hpp"
#include "pc/firmware/video_rom.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "pc/program_end.hpp"

namespace pc {

class Display;
namespace dos {
class ConsoleDevice;
class FileServices;
}

// How the machine runs: how the video ROM's own start runs at power-on,
// and its calls after it (with a recording, every emulated ROM call that
// returns is added to it, when the build makes its snapshots), how a run
// ends when its program ends it, and the program's name for its messages.
struct MachineOptions {
    firmware::VideoRomStart video_rom = firmware::VideoRomStart::Snapshot;
    firmware::SnapshotRecording* recording = nullptr;
    RunEnding ending = RunEnding::Unwind;
    std::string program_name = {};  // what the machine's own messages begin with ("atrset")
};

// What the program's loader keeps for the run: the program's data
// segment, and its end.
class ProgramHost : public ProgramEnder {
public:
    // Reserves `size` zero-filled bytes in the program's data segment and
    // returns their offset there, as the program's loader lays out its
    // variables. Ends the run (exit code 255) when the segment is full.
    virtual uint16_t reserve_program_data(uint16_t size) = 0;

protected:
    ~ProgramHost() = default;
};

class Machine final : public ProgramHost {
public:
    // `arguments` are the program's arguments after its name: DOS's
    // command tail is made of them.
    Machine(MachineDescription description, const std::vector<std::string>& arguments, MachineOptions options = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    uint16_t reserve_program_data(uint16_t size) override;

    // Ends the program's run as the options say: unwound as ProgramEnd, or
    // the process ended with `exit_code`; either way once the terminal is
    // given back and the screen snapshot written, and then `report` shown.
    [[noreturn]] void end_program(int exit_code, const std::string& report) override;
    [[noreturn]] void stop_run(const std::string& why) override;

    Memory& memory() { return memory_; }

    Interrupts& interrupts() { return interrupts_; }
    firmware::GuestCpu& guest_cpu() { return guest_cpu_; }
    firmware::VideoPorts& video_ports() { return video_ports_; }
    firmware::Firmware& firmware() { return *firmware_; }
    dos::Dos& dos() { return *dos_; }
    // DOS's file services: the drives, the listings and searches of the run.
    dos::FileServices& file_services() { return *file_services_; }
    // The display: the text screen shown on the terminal, or on nothing.
    Display& display() { return *display_; }
    // DOS's console device: the standard handles and where keys come from.
    dos::ConsoleDevice& console_device() { return *console_device_; }

private:
    Memory memory_;  // made before and torn down after everything that uses it
    uint32_t program_data_used_;
    RunEnding ending_;
    std::string program_name_;
    firmware::VideoPorts video_ports_;
    Interrupts interrupts_{memory_, guest_cpu_, *this};
    firmware::GuestCpu guest_cpu_{memory_, video_ports_, interrupts_};
    std::optional<firmware::Firmware> firmware_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<dos::ConsoleDevice> console_device_;
    std::unique_ptr<dos::FileServices> file_services_;
    std::optional<dos::Dos> dos_;
};

// Builds the command tail DOS would keep: the arguments joined by single
// blanks behind one leading blank, cut to 126 bytes.
std::string command_tail_from_arguments(const std::vector<std::string>& arguments);

}  // namespace pc
