#include "pc/base/program_file.hpp"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include "pc/base/unique_fd.hpp"

namespace pc {

namespace {

struct FileOffsetSearch {
    uintptr_t address;
    size_t size;
    off_t offset = -1;
};

// The first object dl_iterate_phdr reports is the program itself: the
// loadable segment that holds the bytes says where in the file they are.
int find_in_program(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<FileOffsetSearch*>(data);
    const uintptr_t at = search.address - info->dlpi_addr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && at >= segment.p_vaddr && at + search.size <= segment.p_vaddr + segment.p_filesz)
            search.offset = off_t(segment.p_offset + (at - segment.p_vaddr));
    }
    return 1;
}

}  // namespace

// Where in the program's file `bytes` lie, or -1.
off_t offset_in_program_file(std::span<const uint8_t> bytes) {
    FileOffsetSearch search{reinterpret_cast<uintptr_t>(bytes.data()), bytes.size()};
    dl_iterate_phdr(find_in_program, &search);
    return search.offset;
}

bool map_from_program_file(std::span<const PagesToMap> wanted) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (const PagesToMap& pages : wanted)
        if (pages.bytes.empty() || reinterpret_cast<uintptr_t>(pages.bytes.data()) % page ||
            pages.bytes.size() % page || reinterpret_cast<uintptr_t>(pages.place) % page ||
            offset_in_program_file(pages.bytes) < 0)
            return false;
    // The file the process runs, whatever its name now.
    const UniqueFd program(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    if (!program) return false;
    for (const PagesToMap& pages : wanted)
        if (mmap(pages.place, pages.bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, program.get(),
                 offset_in_program_file(pages.bytes)) == MAP_FAILED)
            return false;
    return true;
}

}  // namespace pc
