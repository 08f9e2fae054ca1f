#pragma once
// The one error form of the stand-in's DOS: a service either succeeds or
// names a DOS error code. The int 21h dispatcher alone turns it into the
// carry flag and AX.
#include <cstdint>
#include <optional>

namespace pc::dos {

namespace error_code {
constexpr uint16_t invalid_function = 1;
constexpr uint16_t file_not_found = 2;
constexpr uint16_t path_not_found = 3;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t invalid_drive = 15;
constexpr uint16_t no_more_files = 18;
constexpr uint16_t write_fault = 29;
}  // namespace error_code

struct DosResult {
    std::optional<uint16_t> error;  // empty: success

    static DosResult success() { return {}; }
    static DosResult failure(uint16_t code) { return {code}; }
    bool ok() const { return !error; }
};

}  // namespace pc::dos
