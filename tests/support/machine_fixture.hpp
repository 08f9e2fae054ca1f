#pragma once
// Powers the stand-in PC on inside the test process, over a virtual screen,
// with the console started as a program would have it. A program's end
// (end_program, raise_error) unwinds as pc::ProgramEnd, which a test
// catches, or lets run_steps catch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/console_layer.hpp"
#include "common/door.hpp"
#include "pc/description/machine_description.hpp"
#include "pc/machine.hpp"
#include "pc/screen/text_screen.hpp"

namespace q7test {

using ProgramEnded = pc::ProgramEnd;

// The description as JSON, with a virtual screen added when it has none.
pc::MachineDescription test_description(const std::string& description_json);

class MachineFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // Powers on with the description given as JSON (a virtual screen is
    // added when it has none), opens the programs' door onto it and starts
    // the console. A machine made by an earlier boot is torn down first.
    void boot(const std::string& description_json = "{}", const std::vector<std::string>& arguments = {},
              pc::MachineOptions options = {});

    // Runs program steps on the booted machine to their end; the exit code,
    // as the process would have it (steps that return end as end_program).
    static int run_steps(void (*steps)());

    pc::Machine& machine() { return *machine_; }
    pc::Memory& memory() { return machine_->memory(); }
    pc::TextScreen screen() const { return pc::TextScreen(machine_->memory()); }
    const pc::firmware::VideoRomCosts& rom_costs() { return machine_->firmware().video().rom_costs(); }

    // Row `row` of the screen as text (1-based), trailing blanks kept.
    std::string screen_row(int row) const;
    void cursor(int& row, int& column) const;

    std::string stream;  // what the program wrote to standard output

private:
    void shut_down();

    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<ConsoleLayer> console_;
    std::unique_ptr<OpenDoor> door_;
};

}  // namespace q7test
