#pragma once
// DOS's part of low memory: the communication area at 0050:0000 (left
// zero) and, in the kernel area at 0070:0000, its character device chain.
// The entry points of its services lie there too (pc/dos/dos_services.hpp).
#include "pc/memory.hpp"

namespace pc::dos {

void lay_dos_area(Memory& memory);

}  // namespace pc::dos
