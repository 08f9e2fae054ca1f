#pragma once
// Powers the stand-in PC on inside the test process, over a virtual screen,
// with the console started as a program would have it. end_program and
// raise_error throw ProgramEnded instead of ending the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/description/machine_description.hpp"

namespace q7test {

struct ProgramEnded {
    int exit_code;
};

class MachineFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // Powers on with the description given as JSON (a virtual screen is
    // added when it has none) and starts the console.
    void boot(const std::string& description_json = "{}", const std::vector<std::string>& arguments = {});

    // Row `row` of the screen as text (1-based), trailing blanks kept.
    std::string screen_row(int row) const;
    void cursor(int& row, int& column) const;

    std::string stream;  // what the program wrote to standard output
};

}  // namespace q7test
