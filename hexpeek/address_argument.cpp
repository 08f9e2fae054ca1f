/*
 * Cuts the command text at its first colon and turns both parts into 16-bit words, or asks for the
 * usage screen.
 */
#include "hexpeek/address_argument.hpp"

#include "hexpeek/nearest_int16.hpp"
#include "hexpeek/number_value.hpp"

AddressTexts split_address_text(const std::string& text) {
    AddressTexts texts;
    const size_t colon = text.find(':');
    if (text.empty() || text.find('?') != std::string::npos || colon == std::string::npos) {
        texts.show_usage = true;
        return texts;
    }
    texts.segment_text = text.substr(0, colon);
    texts.offset_text = text.substr(colon + 1);
    return texts;
}

AddressArgument parse_address_argument(const std::string& text) {
    const AddressTexts texts = split_address_text(text);
    AddressArgument argument;
    if (texts.show_usage) {
        argument.show_usage = true;
        return argument;
    }
    // Either call may end the program, so when both parts are bad the segment's error is reported.
    // "&HB800" becomes -18432, the same 16 bits as B800h.
    argument.segment = nearest_int16(number_value(texts.segment_text));
    argument.offset = nearest_int16(number_value(texts.offset_text));
    return argument;
}
