#pragma once
// The command line split into words at single blanks: word 1 is the file
// specification, words 2 to 10 are switches.
#include <string>
#include <vector>

constexpr int max_command_words = 10;

struct CommandWords {
    std::vector<std::string> words;  // at most max_command_words
    bool too_many = false;           // the text held more words than that
};

// A second blank directly after a separating blank is not a separator but
// the first byte of the next word.
CommandWords split_words(const std::string& text);
