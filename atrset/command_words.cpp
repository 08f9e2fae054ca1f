#include "atrset/command_words.hpp"

#include <cstdint>

CommandWords split_words(const std::string& text) {
    CommandWords result;
    const std::string padded = text + ' ';
    // A text of 32767 bytes is 32768 with its blank: positions need more
    // than 16 bits.
    const auto length = int32_t(padded.size());
    int32_t word_start = 1;
    int32_t search_from = 1;
    while (true) {
        // Positions count from 1; a search past the end finds the blank
        // appended above.
        const size_t found = search_from <= length ? padded.find(' ', size_t(search_from - 1)) : std::string::npos;
        const int32_t blank = found == std::string::npos ? length : int32_t(found + 1);
        if (int(result.words.size()) == max_command_words) {
            result.too_many = true;
            break;
        }
        result.words.push_back(padded.substr(size_t(word_start - 1), size_t(blank - word_start)));
        word_start = blank + 1;
        search_from = blank + 2;
        if (blank == length) break;
    }
    return result;
}
