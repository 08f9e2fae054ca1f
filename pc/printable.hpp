#pragma once
// Text from outside (a path, a key, a value) made fit for a one-line
// message: control bytes, bytes above 7Eh and the backslash itself are
// written as \xHH (the backslash as \\), so nothing the text holds can
// break the line or reach the terminal as a command.
#include <string>
#include <string_view>

namespace pc {

std::string printable(std::string_view text);

}  // namespace pc
