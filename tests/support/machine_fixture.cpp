/*
 * Builds a machine, console and door for each boot, runs program code against them and reads
 * results back from the screen or console state. The door is made from the other two, so boot
 * creates it last and shut_down drops it first.
 */
#include "support/machine_fixture.hpp"

#include <nlohmann/json.hpp>

#include "common/console.hpp"
#include "pc/dos/console_device.hpp"
#include "pc/screen/text_screen.hpp"

namespace q7test {

pc::MachineDescription test_description(const std::string& description_json) {
    auto json = nlohmann::json::parse(description_json);
    if (!json.contains("screen")) json["screen"] = nlohmann::json::object();
    pc::DescriptionRead read = pc::parse_machine_description(json.dump(), "test");
    if (!read.ok()) throw std::runtime_error(read.error().message);
    return std::move(read.value());
}

void MachineFixture::boot(const std::string& description_json, const std::vector<std::string>& arguments,
                          pc::MachineOptions options) {
    shut_down();
    stream.clear();
    machine_ = std::make_unique<pc::Machine>(test_description(description_json), arguments, options);
    // Captured before start_console, so what the console writes while starting also lands in
    // `stream`.
    machine_->console_device().capture_host_output(&stream);
    console_ = std::make_unique<ConsoleLayer>();
    door_ = std::make_unique<OpenDoor>(*machine_, *console_);
    start_console();
}

// Steps that return and steps that end early both leave through the catch; any other exception
// passes on to the test.
int MachineFixture::run_steps(void (*steps)()) {
    try {
        steps();
        end_program();
    } catch (const pc::ProgramEnd& end) {
        return end.exit_code;
    }
}

void MachineFixture::shut_down() {
    // Resetting an empty pointer does nothing, so a test that never booted can tear down too.
    door_.reset();
    console_.reset();
    machine_.reset();
}

void MachineFixture::TearDown() { shut_down(); }

std::string MachineFixture::screen_row(int row) const {
    std::string text;
    const pc::ScreenSize size = screen().size();
    for (int column = 1; column <= size.columns; ++column)
        text.push_back(char(screen().cell_character(uint8_t(row), uint8_t(column))));
    return text;
}

void MachineFixture::cursor(int& row, int& column) const {
    const ConsoleState& state = console_state();
    row = state.cursor_row;
    column = state.cursor_column;
}

}  // namespace q7test
