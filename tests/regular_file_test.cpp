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

// What a read gave, or what is wrong; empty where it has none.
std::string bytes_read(const pc::RegularFileRead& read) { return read.ok() ? read.value() : ""; }
std::string problem_of(const pc::RegularFileRead& read) { return read.ok() ? "" : read.error(); }

}  // namespace

TEST(RegularFile, ReadsEveryByteUpToTheLimit) {
    const std::string directory = q7test::make_temp_directory();
    std::string pattern(200000, '\0');
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + i / 251);
    q7test::write_file(directory + "/image", pattern);
    q7test::write_file(directory + "/empty", "");

    const auto whole = pc::read_regular_file(directory + "/image", 1 << 20);
    EXPECT_EQ(problem_of(whole), "");
    EXPECT_EQ(bytes_read(whole), pattern);

    const auto cut = pc::read_regular_file(directory + "/image", 70000);
    EXPECT_EQ(bytes_read(cut), pattern.substr(0, 70000));

    EXPECT_EQ(bytes_read(pc::read_regular_file(directory + "/empty", 100)), "");
    EXPECT_EQ(bytes_read(pc::read_regular_file(directory + "/image", 0)), "");

    // A file whose length says 0 but that holds more (as /proc's do) is
    // read to its end all the same.
    const auto claimed_empty = pc::read_regular_file("/proc/self/mountinfo", 1 << 20);
    EXPECT_EQ(problem_of(claimed_empty), "");
    EXPECT_GT(bytes_read(claimed_empty).size(), 0u);
    EXPECT_EQ(bytes_read(claimed_empty).substr(0, 20), bytes_of("/proc/self/mountinfo").substr(0, 20));
}

// A whole file within a bound: one byte over it is refused by the length
// the file has, and one whose length says less than it holds is refused
// once the bytes turn out to be too many.
TEST(RegularFile, WholeFileWithinItsBound) {
    const std::string directory = q7test::make_temp_directory();
    q7test::write_file(directory + "/hundred", std::string(100, 'h'));
    EXPECT_EQ(bytes_read(pc::read_whole_regular_file(directory + "/hundred", 100)), std::string(100, 'h'));
    const auto over = pc::read_whole_regular_file(directory + "/hundred", 99);
    EXPECT_EQ(problem_of(over), "is larger than 99 bytes");
    EXPECT_EQ(bytes_read(over), "");
    EXPECT_EQ(problem_of(pc::read_whole_regular_file(directory + "/hundred", 64)), "is larger than 64 bytes");
    EXPECT_EQ(problem_of(pc::read_whole_regular_file(directory + "/hundred", 1 << 20)), "");

    const auto claimed_empty = pc::read_whole_regular_file("/proc/self/mountinfo", 10);
    EXPECT_EQ(problem_of(claimed_empty), "is larger than 10 bytes");
    EXPECT_EQ(bytes_read(claimed_empty), "");
    EXPECT_EQ(problem_of(pc::read_whole_regular_file("/proc/self/mountinfo", 4 << 20)), "");
}
