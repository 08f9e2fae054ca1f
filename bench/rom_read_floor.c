/* The least a start of the built-in PC cost while it read its ROM images
 * at every start, so that no ROM changed meanwhile reached the run: the
 * two images read into fresh memory, nothing else. The programs now carry
 * the images in their own file; their start-up figures stand beside it.
 *   rom_read_floor VIDEO_IMAGE SYSTEM_IMAGE
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static int lay(const char* path, unsigned char* memory, unsigned long at, long limit, int from_end) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) return 1;
    const long size = status.st_size < limit ? status.st_size : limit;
    const long from = from_end ? status.st_size - size : 0;
    const int read_whole = pread(fd, memory + (from_end ? at - size : at), size, from) == size;
    close(fd);
    return !read_whole;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    unsigned char* memory =
        mmap(0, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return 1;
    return lay(argv[1], memory, 0xC0000, 0x20000, 0) | lay(argv[2], memory, 0x100000, 0x20000, 1);
}
