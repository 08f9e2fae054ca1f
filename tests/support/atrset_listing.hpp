#pragma once
// ATRSET's listing read back by a test, and the sixteen combinations of
// read-only, hidden, system and archive with their names, letters and
// switches.
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace q7test {

inline constexpr int read_only = 0x01, hidden = 0x02, system_file = 0x04, archive = 0x20;
inline constexpr int dos_bits = read_only | hidden | system_file | archive;

struct Letter {
    int bit;
    char letter;
};
inline constexpr Letter letters[] = {{read_only, 'R'}, {hidden, 'H'}, {system_file, 'S'}, {archive, 'A'}};

// The sixteen combinations of the four bits.
inline std::vector<int> every_combination() {
    std::vector<int> all;
    for (int i = 0; i < 16; ++i)
        all.push_back((i & 1 ? read_only : 0) | (i & 2 ? hidden : 0) | (i & 4 ? system_file : 0) |
                      (i & 8 ? archive : 0));
    return all;
}

// ATRSET's letters for a combination ("RA"), as its listing shows them.
inline std::string atrset_letters(int bits) {
    std::string out;
    for (const Letter& l : letters)
        if (bits & l.bit) out += l.letter;
    return out;
}

// A host file name that says its combination: "r__a.txt".
inline std::string file_for(int bits) {
    std::string name;
    for (const Letter& l : letters) name += (bits & l.bit) ? char(l.letter - 'A' + 'a') : '_';
    return name + ".txt";
}

// ATRSET's switches for exactly this combination.
inline std::vector<std::string> switches_for(int bits) {
    std::vector<std::string> out;
    for (const Letter& l : letters) out.push_back(std::string("/") + l.letter + ((bits & l.bit) ? "+" : "-"));
    return out;
}

inline std::string trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

struct ListedFile {
    std::string previous, next;
    std::string size;  // as printed, without its blanks
};

// ATRSET's lines by name, from its output (zones of 14 columns).
inline std::map<std::string, ListedFile> listed_files(const std::string& output) {
    std::map<std::string, ListedFile> files;
    size_t at = 0;
    int line_number = 0;
    while (at < output.size()) {
        const size_t end = output.find("\r\n", at);
        const std::string line = output.substr(at, end - at);
        at = end == std::string::npos ? output.size() : end + 2;
        // Five lines of title and header come first.
        if (++line_number <= 5 || line.size() < 28) continue;
        files[trimmed(line.substr(0, 14))] = {trimmed(line.substr(28, 14)),
                                              line.size() > 42 ? trimmed(line.substr(42)) : "",
                                              trimmed(line.substr(15, 13))};
    }
    return files;
}

inline std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace q7test
