// Fills a new directory with COUNT small files whose names have one of the
// shapes that make short-name assignment work hardest:
//
//   numbered   file000001.txt, file000002.txt, ...  (one long shared prefix)
//   fields     data_00001_result.csv, ...           (the number in the middle)
//   random     9 to 40 random characters, blanks, dots and a UTF-8 letter among them
//
//   make_name_shapes SHAPE COUNT DIR
//
// The same arguments give the same names. File sizes are 0 to 99 bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: make_name_shapes numbered|fields|random COUNT DIR\n");
    std::exit(2);
}

std::string random_name(std::mt19937& random) {
    static constexpr char characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.+,;=[]";
    std::string name;
    const int length = std::uniform_int_distribution<int>(9, 40)(random);
    std::uniform_int_distribution<int> pick(0, int(sizeof characters) - 1);
    while (int(name.size()) < length) {
        const int at = pick(random);
        if (at == int(sizeof characters) - 1) name += "\xC3\xA9";  // é
        else name += characters[at];
    }
    // `ls -l` leaves out names that begin with a dot; so does this shape.
    if (name.front() == '.') name.front() = 'x';
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) usage();
    const std::string shape = argv[1];
    const long count = std::atol(argv[2]);
    if ((shape != "numbered" && shape != "fields" && shape != "random") || count < 1) usage();
    if (mkdir(argv[3], 0755) != 0) {
        std::fprintf(stderr, "make_name_shapes: cannot make %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    const int directory = open(argv[3], O_RDONLY | O_DIRECTORY);
    std::mt19937 random(20261221);
    const std::string content(99, 'x');
    char name[64];
    for (long i = 1; i <= count; ++i) {
        std::string host_name;
        if (shape == "numbered") std::snprintf(name, sizeof name, "file%06ld.txt", i), host_name = name;
        else if (shape == "fields") std::snprintf(name, sizeof name, "data_%05ld_result.csv", i), host_name = name;
        else host_name = random_name(random);
        const int file = openat(directory, host_name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (file < 0 && errno == EEXIST && shape == "random") {
            --i;  // drawn twice: draw again
            continue;
        }
        if (file < 0 || write(file, content.data(), size_t(i % 100)) < 0 || close(file) != 0) {
            std::fprintf(stderr, "make_name_shapes: cannot write %s: %s\n", host_name.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
