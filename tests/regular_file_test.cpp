// Reading the files a machine description names: every byte up to the
// limit, whatever the length the file claims.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pc/base/regular_file.hpp"
#include "support/run_program.hpp"

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(RegularFile, ReadsEveryByteUpToTheLimit) {
    const std::string directory = q7test::make_temp_directory();
    std::string pattern(200000, '\0');
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + i / 251);
    q7test::write_file(directory + "/image", pattern);
    q7test::write_file(directory + "/empty", "");

    const auto whole = pc::read_regular_file(directory + "/image", 1 << 20);
    EXPECT_EQ(whole.problem, "");
    EXPECT_EQ(whole.bytes, pattern);

    const auto cut = pc::read_regular_file(directory + "/image", 70000);
    EXPECT_EQ(cut.bytes, pattern.substr(0, 70000));

    EXPECT_EQ(pc::read_regular_file(directory + "/empty", 100).bytes, "");
    EXPECT_EQ(pc::read_regular_file(directory + "/image", 0).bytes, "");

    // A file whose length says 0 but that holds more (as /proc's do) is
    // read to its end all the same.
    const auto claimed_empty = pc::read_regular_file("/proc/self/mountinfo", 1 << 20);
    EXPECT_EQ(claimed_empty.problem, "");
    EXPECT_GT(claimed_empty.bytes.size(), 0u);
    EXPECT_EQ(claimed_empty.bytes.substr(0, 20), bytes_of("/proc/self/mountinfo").substr(0, 20));
}

// A whole file within a bound: one byte over it is refused by the length
// the file has, and one whose length says less than it holds is refused
// once the bytes turn out to be too many.
TEST(RegularFile, WholeFileWithinItsBound) {
    const std::string directory = q7test::make_temp_directory();
    q7test::write_file(directory + "/hundred", std::string(100, 'h'));
    EXPECT_EQ(pc::read_whole_regular_file(directory + "/hundred", 100).bytes, std::string(100, 'h'));
    const auto over = pc::read_whole_regular_file(directory + "/hundred", 99);
    EXPECT_EQ(over.problem, "is larger than 99 bytes");
    EXPECT_EQ(over.bytes, "");
    EXPECT_EQ(pc::read_whole_regular_file(directory + "/hundred", 64).problem, "is larger than 64 bytes");
    EXPECT_EQ(pc::read_whole_regular_file(directory + "/hundred", 1 << 20).problem, "");

    const auto claimed_empty = pc::read_whole_regular_file("/proc/self/mountinfo", 10);
    EXPECT_EQ(claimed_empty.problem, "is larger than 10 bytes");
    EXPECT_EQ(claimed_empty.bytes, "");
    EXPECT_EQ(pc::read_whole_regular_file("/proc/self/mountinfo", 4 << 20).problem, "");
}
