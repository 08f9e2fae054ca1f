#include "pc/base/program_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace pc {

// The pages stay where the loader mapped them from the file as well
// (MREMAP_DONTUNMAP), so the bytes can be mapped again by a later machine.
// Neighbours that lie side by side in the file as in their places move
// at once: each move costs about as much as the pages it moves.
bool map_from_program_file(std::span<const PagesToMap> wanted) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (size_t first = 0; first < wanted.size();) {
        const PagesToMap& pages = wanted[first];
        auto* from = const_cast<uint8_t*>(pages.bytes.data());
        size_t size = pages.bytes.size();
        if (size == 0 || reinterpret_cast<uintptr_t>(from) % page || size % page ||
            reinterpret_cast<uintptr_t>(pages.place) % page)
            return false;
        size_t next = first + 1;
        for (; next < wanted.size() && wanted[next].bytes.size() % page == 0 &&
               wanted[next].place == pages.place + size && wanted[next].bytes.data() == from + size;
             ++next)
            size += wanted[next].bytes.size();
        if (mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, pages.place) == MAP_FAILED)
            return false;
        first = next;
    }
    return true;
}

}  // namespace pc
