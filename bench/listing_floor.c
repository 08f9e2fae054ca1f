/* The least ATRSET's listing of a directory on a terminal needs, every
 * rule kept, as a yardstick beside cat: the directory read through its
 * handle, its names in byte order, for each regular file one statx and
 * one read of user.DOSATTRIB through the directory's handle (getxattrat;
 * where the kernel refuses that call, inside the directory by the
 * entry's single name, as ATRSET reads it there), and then the very
 * bytes ATRSET sent to the terminal, written as cat writes them. What it
 * reads costs well under a frame (1/60 s) for the directories measured,
 * so sending everything at the end holds nothing longer than ATRSET may.
 *
 *   listing_floor BYTES     run in the directory listed (bench/terminal_bench --floor)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

static const char record_name[] = "user.DOSATTRIB";

struct xattr_arguments {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

static int fail(const char *what) {
    fprintf(stderr, "listing_floor: %s: %s\n", what, strerror(errno));
    return 1;
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: listing_floor BYTES\n");
        return 2;
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *reading = directory < 0 ? NULL : fdopendir(dup(directory));
    if (!reading) return fail("cannot read the directory");
    char **names = NULL;
    size_t count = 0, room = 0;
    const struct dirent *entry;
    while ((entry = readdir(reading)) != NULL) {
        if (entry->d_type != DT_REG) continue;
        if (count == room) {
            room = room ? room * 2 : 1024;
            names = realloc(names, room * sizeof *names);
            if (!names) return fail("out of memory");
        }
        names[count++] = strdup(entry->d_name);
    }
    closedir(reading);
    qsort(names, count, sizeof *names, by_bytes);

    int refused = 0;
    for (size_t i = 0; i < count; ++i) {
        struct statx info;
        if (statx(directory, names[i], 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return fail(names[i]);
        char value[256];
        long got = -1;
        if (!refused) {
            struct xattr_arguments arguments = {(uint64_t)(uintptr_t)value, sizeof value, 0};
            got = syscall(SYS_getxattrat, directory, names[i], 0, record_name, &arguments, sizeof arguments);
            if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
                refused = 1;
                if (fchdir(directory) != 0) return fail("cannot enter the directory");
            }
        }
        if (refused) got = getxattr(names[i], record_name, value, sizeof value);
        if (got < 0 && errno != ENODATA) return fail(names[i]);
    }

    const int bytes = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (bytes < 0) return fail(argv[1]);
    static char buffer[128 * 1024];
    ssize_t got;
    while ((got = read(bytes, buffer, sizeof buffer)) > 0) {
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = write(1, buffer + put, (size_t)(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("cannot write");
            put += n;
        }
    }
    if (got < 0) return fail(argv[1]);
    return 0;
}
