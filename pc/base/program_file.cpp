#include "pc/base/program_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace pc {

// The pages stay where the loader mapped them from the file as well
// (MREMAP_DONTUNMAP), so the bytes can be mapped again by a later machine.
bool map_from_program_file(std::span<const PagesToMap> wanted) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (const PagesToMap& pages : wanted) {
        auto* from = const_cast<uint8_t*>(pages.bytes.data());
        if (pages.bytes.empty() || reinterpret_cast<uintptr_t>(from) % page || pages.bytes.size() % page ||
            reinterpret_cast<uintptr_t>(pages.place) % page)
            return false;
        if (mremap(from, pages.bytes.size(), pages.bytes.size(), MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                   pages.place) == MAP_FAILED)
            return false;
    }
    return true;
}

}  // namespace pc
