#pragma once
// The stand-in PC powered on in the test process with drive C: mapped onto
// a fresh temporary directory, and the DOS file services called as a
// program calls them: text at DS:DX in the data segment, the disk transfer
// area there too.
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>

#include "pc/cpu_registers.hpp"
#include "pc/interrupts.hpp"
#include "pc/memory.hpp"
#include "support/machine_fixture.hpp"
#include "support/run_program.hpp"

namespace q7test {

class DosDrive : public MachineFixture {
protected:
    static constexpr uint16_t data_segment = 0x2000;
    static constexpr uint16_t transfer_area = 0x1000;
    static constexpr uint16_t text_offset = 0x2000;

    void SetUp() override {
        root = make_temp_directory();
        umask(022);
    }

    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // Boots with C: on `root` (added to `description`) and sets the
    // transfer area.
    void boot_on_drive(nlohmann::json description = nlohmann::json::object(), pc::MachineOptions options = {}) {
        description["drives"]["C"] = root;
        boot(description.dump(), {}, options);
        pc::CpuRegisters r;
        r.ax = 0x1A00;
        r.ds = data_segment;
        r.dx = transfer_area;
        machine().interrupts().raise(0x21, r);
        ASSERT_FALSE(r.carry_set());
    }

    // `text` and its NUL at DS:DX.
    void put_text(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) memory().write_byte(data_segment, uint16_t(text_offset + i), uint8_t(text[i]));
        memory().write_byte(data_segment, uint16_t(text_offset + text.size()), 0);
    }

    static pc::CpuRegisters pointing_at_text(uint16_t ax, uint16_t cx) {
        pc::CpuRegisters r;
        r.ax = ax;
        r.cx = cx;
        r.ds = data_segment;
        r.dx = text_offset;
        return r;
    }

    // Through interrupt 21h with `text` at DS:DX: 0, or the code in AX.
    uint16_t call_dos(uint16_t ax, uint16_t cx, const std::string& text) {
        put_text(text);
        pc::CpuRegisters r = pointing_at_text(ax, cx);
        machine().interrupts().raise(0x21, r);
        return r.carry_set() ? r.ax : 0;
    }

    // The name field of the transfer area.
    std::string found_name() {
        std::string name;
        for (uint16_t i = 30; i < 43; ++i) {
            const uint8_t c = memory().read_byte(data_segment, uint16_t(transfer_area + i));
            if (c == 0) break;
            name += char(c);
        }
        return name;
    }

    std::string root;
};

}  // namespace q7test
