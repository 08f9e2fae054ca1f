#pragma once
// What a DOS service answers: success, or the DOS error code it fails
// with, in the stand-in's one error form (pc/result.hpp). DOS's function
// dispatcher (Dos::functions) alone turns it into the carry flag and AX.
#include <cstdint>

#include "pc/result.hpp"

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

using DosResult = Result<void, uint16_t>;

}  // namespace pc::dos
