#pragma once
// Reading one number from the start of a text: decimal (with fraction and
// exponent), or hexadecimal and octal behind "&H", "&O" and "&", with an
// optional type suffix.
#include <cstdint>
#include <string>

// What reading a number gave: the value, or the run-time error that stops
// the program (error is then not no_error and value means nothing).
struct NumberReading {
    double value = 0;
    int16_t error = 0;
};

// The reader itself; it never stops the program.
NumberReading read_number(const std::string& text);

// read_number, with its error raised through raise_error.
double number_value(const std::string& text);
