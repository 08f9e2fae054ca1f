// The port model a VGA ROM talks to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/firmware/video_ports.hpp"

namespace {

// Drives the port model through the same port reads and writes a VGA ROM would make, with a new
// model for each test. Most registers sit behind an index: a write selects one, and the next
// access to the data port reaches it. The tests therefore depend on the order of accesses, and the
// attribute and palette ports also keep a position that moves as they are used.
class VideoPorts : public testing::Test {
protected:
    uint32_t read_video_port(uint16_t port, unsigned bytes) { return ports_.read(port, bytes); }
    void write_video_port(uint16_t port, uint32_t value, unsigned bytes) { ports_.write(port, value, bytes); }

    // Selects the register again on every call, so no test relies on an index left by an earlier
    // access.
    uint16_t vbe_read(uint16_t index) {
        write_video_port(0x1CE, index, 2);
        return uint16_t(read_video_port(0x1CF, 2));
    }

    void vbe_write(uint16_t index, uint16_t value) {
        write_video_port(0x1CE, index, 2);
        write_video_port(0x1CF, value, 2);
    }

private:
    pc::firmware::VideoPorts ports_;  // as at power-on
};

TEST_F(VideoPorts, VbeIdentificationAndMemory) {
    for (uint16_t id = 0xB0C0; id <= 0xB0C5; ++id) {
        vbe_write(0, id);
        EXPECT_EQ(vbe_read(0), id);
    }
    vbe_write(0, 0xB0C6);  // not an interface version: ignored
    // The refused B0C6h leaves the last accepted value from the loop, B0C5h.
    EXPECT_EQ(vbe_read(0), 0xB0C5);
    EXPECT_EQ(vbe_read(0x0A), pc::firmware::vbe_video_memory_64k);
    vbe_write(0x0A, 1);  // read-only
    EXPECT_EQ(vbe_read(0x0A), pc::firmware::vbe_video_memory_64k);
}

TEST_F(VideoPorts, VbeCapabilitiesShowMaxima) {
    vbe_write(1, 640);
    vbe_write(2, 480);
    vbe_write(3, 8);
    EXPECT_EQ(vbe_read(1), 640);
    // While this bit is set, registers 1 to 3 answer with their maxima. The settings are kept
    // underneath: clearing it brings back 640 and 8.
    vbe_write(4, 0x0002);  // get capabilities
    EXPECT_GT(vbe_read(1), 640);
    EXPECT_GT(vbe_read(2), 480);
    EXPECT_EQ(vbe_read(3), 32);
    vbe_write(4, 0x0000);
    EXPECT_EQ(vbe_read(1), 640);
    EXPECT_EQ(vbe_read(3), 8);
}

TEST_F(VideoPorts, IndexedRegisterFilesReadBack) {
    const struct { uint16_t index_port; } files[] = {{0x3C4}, {0x3CE}, {0x3D4}};
    for (const auto& f : files) {
        write_video_port(f.index_port, 0x0A, 1);
        write_video_port(uint16_t(f.index_port + 1), 0x5C, 1);
        // A second register is written in between, so reading back 5Ch shows that each index has
        // its own storage.
        write_video_port(f.index_port, 0x0B, 1);
        write_video_port(uint16_t(f.index_port + 1), 0x11, 1);
        write_video_port(f.index_port, 0x0A, 1);
        EXPECT_EQ(read_video_port(uint16_t(f.index_port + 1), 1), 0x5Cu) << std::hex << f.index_port;
        // The low byte 07h goes to the index port and the high byte 33h to the data port after it.
        write_video_port(f.index_port, 0x3307, 2);  // a word: index, then data
        write_video_port(f.index_port, 0x07, 1);
        EXPECT_EQ(read_video_port(uint16_t(f.index_port + 1), 1), 0x33u) << std::hex << f.index_port;
    }
    // This register is written at 3C2h but read back at 3CCh.
    write_video_port(0x3C2, 0x63, 1);
    EXPECT_EQ(read_video_port(0x3CC, 1), 0x63u);
}

TEST_F(VideoPorts, AttributeFlipFlopResetByInputStatus) {
    // Index and data share port 3C0h and alternate; this read makes the next write an index
    // whatever came before.
    read_video_port(0x3DA, 1);
    write_video_port(0x3C0, 0x10, 1);  // index
    write_video_port(0x3C0, 0x41, 1);  // data
    write_video_port(0x3C0, 0x11, 1);  // index: the data write turned it back
    read_video_port(0x3DA, 1);         // and reading input status resets it to index
    write_video_port(0x3C0, 0x12, 1);  // so this is an index, not data for 11h
    write_video_port(0x3C0, 0x22, 1);
    // Resets the alternation first, so its write to 3C0h is an index and cannot change a register;
    // the value is then read at 3C1h.
    const auto value_of = [this](uint8_t index) {
        read_video_port(0x3DA, 1);
        write_video_port(0x3C0, index, 1);
        return read_video_port(0x3C1, 1);
    };
    EXPECT_EQ(value_of(0x10), 0x41u);
    EXPECT_EQ(value_of(0x12), 0x22u);
    EXPECT_EQ(value_of(0x11), 0x00u);  // 11h never got data
    // Retrace and display enable change at every read, so wait loops end.
    EXPECT_NE(read_video_port(0x3DA, 1) & 0x08, read_video_port(0x3DA, 1) & 0x08);
}

TEST_F(VideoPorts, DacEntriesOfThreeComponents) {
    write_video_port(0x3C8, 5, 1);
    // Three components make one entry, after which the position moves on: entry 5 gets 1, 2, 3 and
    // entry 6 gets 4, 5, 6.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) write_video_port(0x3C9, v, 1);
    // Reading has its own address port, 3C7h; writing starts from 3C8h.
    write_video_port(0x3C7, 6, 1);
    EXPECT_EQ(read_video_port(0x3C9, 1), 4u);
    EXPECT_EQ(read_video_port(0x3C9, 1), 5u);
    EXPECT_EQ(read_video_port(0x3C9, 1), 6u);
    write_video_port(0x3C7, 5, 1);
    EXPECT_EQ(read_video_port(0x3C9, 1), 1u);
}

TEST_F(VideoPorts, NoPciDeviceAndEmptyPorts) {
    write_video_port(0xCF8, 0x80000000u, 4);
    EXPECT_EQ(read_video_port(0xCF8, 4), 0x80000000u);
    // All ones is how PCI configuration space answers where no device sits; a narrower read gets
    // as many ones as it has bits.
    EXPECT_EQ(read_video_port(0xCFC, 4), 0xFFFFFFFFu);
    EXPECT_EQ(read_video_port(0xCFC, 2), 0xFFFFu);
    write_video_port(0x402, 'x', 1);  // firmware debug output: ignored
    EXPECT_EQ(read_video_port(0x402, 1), 0xFFu);
    EXPECT_EQ(read_video_port(0x60, 1), 0xFFu);
    EXPECT_EQ(read_video_port(0x1234, 2), 0xFFFFu);
}

}  // namespace
