#include "support/machine_fixture.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/console.hpp"
#include "pc/dos/console_device.hpp"
#include "pc/machine.hpp"
#include "pc/screen/text_screen.hpp"

namespace q7test {

namespace {
[[noreturn]] void throw_program_ended(int exit_code) { throw ProgramEnded{exit_code}; }
}  // namespace

void MachineFixture::boot(const std::string& description_json, const std::vector<std::string>& arguments) {
    auto json = nlohmann::json::parse(description_json);
    if (!json.contains("screen")) json["screen"] = nlohmann::json::object();
    pc::DescriptionError error;
    auto description = pc::parse_machine_description(json.dump(), "test", error);
    // An exception, not an assertion: it stops the test, not only this helper.
    if (!description) throw std::invalid_argument("the test's machine description is refused: " + error.message);
    stream.clear();
    pc::dos::capture_host_output(&stream);
    pc::set_power_off_hook(throw_program_ended);
    pc::power_on(*description, arguments);
    start_console();
}

void MachineFixture::TearDown() {
    pc::dos::capture_host_output(nullptr);
    pc::set_power_off_hook(nullptr);
}

std::string MachineFixture::screen_row(int row) const {
    std::string text;
    const pc::ScreenSize size = pc::text_screen_size();
    for (int column = 1; column <= size.columns; ++column)
        text.push_back(char(pc::cell_character(uint8_t(row), uint8_t(column))));
    return text;
}

void MachineFixture::cursor(int& row, int& column) const {
    const ConsoleState& state = console_state();
    row = state.cursor_row;
    column = state.cursor_column;
}

}  // namespace q7test
