// Any bytes as a machine description: a clean one-line error or a valid
// machine, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/description/machine_description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pc::DescriptionError error;
    const auto description = pc::parse_machine_description(text, "fuzz.json", error);
    if (description) {
        if (!error.message.empty()) std::abort();
        if (description->screen && (description->screen->columns != 80 && description->screen->columns != 40))
            std::abort();
    } else if (error.message.rfind("fuzz.json: ", 0) != 0 || error.message.find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
