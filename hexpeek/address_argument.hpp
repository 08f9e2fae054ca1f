#pragma once
// The one argument of the memory dump, "Segment:Offset".
#include <cstdint>
#include <string>

struct AddressArgument {
    bool show_usage = false;  // true: segment and offset are not set
    int16_t segment = 0;      // negative stands for the value + 65536
    int16_t offset = 0;
};

// The command text cut at its first colon, before any number is read.
struct AddressTexts {
    bool show_usage = false;   // empty text, a "?" anywhere, or no colon
    std::string segment_text;  // before the first colon
    std::string offset_text;   // after it, further colons included
};

AddressTexts split_address_text(const std::string& text);

// Reads the segment completely, then the offset; a number that does not
// fit stops the program with its run-time error.
AddressArgument parse_address_argument(const std::string& text);
