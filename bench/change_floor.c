/* The least ATRSET's `*.* /R+` needs per file with every rule it keeps,
 * as a yardstick beside attribute_floor.c (which keeps none): the system
 * calls each rule costs, in ATRSET's order, and nothing else.
 *
 *   the search:  statx and the record read through the directory's handle
 *                (getxattrat; where the kernel refuses it, inside the
 *                directory by the entry's single name)
 *   the change:  the name opened as a path only; that handle checked
 *                (statx: a regular file, the device, inode and birth time
 *                the search saw); reopened through /proc/self/fd opened
 *                once, never by the name; the path handle closed; the
 *                lock (flock); the state inside the lock (statx), the
 *                record read again only when the change time moved or
 *                was recent at the search; the record written; the mode
 *                set; the handle closed
 *   the line:    one write, its four items gathered, as a redirected
 *                stream gets it from ATRSET
 *
 *   change_floor DIR     the files of DIR made read-only (archive kept)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

static const char record_name[] = "user.DOSATTRIB";
/* Archive and read-only, as lower-case hex text. */
static const char read_only_value[] = "0x21";
static const unsigned look = STATX_BASIC_STATS | STATX_BTIME;
/* A change time this far in the past cannot hide a change since. */
static const int64_t settled_ns = 100000000;

struct xattr_arguments {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

static int fail(const char *what, const char *name) {
    fprintf(stderr, "change_floor: %s %s: %s\n", what, name, strerror(errno));
    return 1;
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

static int64_t nanoseconds(struct statx_timestamp t) { return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec; }

static int same_file(const struct statx *a, const struct statx *b) {
    return S_ISREG(b->stx_mode) && a->stx_dev_major == b->stx_dev_major && a->stx_dev_minor == b->stx_dev_minor &&
           a->stx_ino == b->stx_ino && nanoseconds(a->stx_btime) == nanoseconds(b->stx_btime);
}

static void write_line(const char *text, size_t length) {
    if (write(1, text, length) < 0) { /* a failed write is ignored, as ATRSET ignores it */
    }
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: change_floor DIR\n");
        return 2;
    }
    const int directory = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int own_handles = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    DIR *reading = directory < 0 ? NULL : fdopendir(dup(directory));
    if (!reading || own_handles < 0) return fail("cannot read", argv[1]);
    char **names = NULL;
    size_t count = 0, room = 0;
    const struct dirent *entry;
    while ((entry = readdir(reading)) != NULL) {
        if (entry->d_type != DT_REG) continue;
        if (count == room) {
            room = room ? room * 2 : 1024;
            names = realloc(names, room * sizeof *names);
            if (!names) return fail("out of memory in", argv[1]);
        }
        names[count++] = strdup(entry->d_name);
    }
    closedir(reading);
    qsort(names, count, sizeof *names, by_bytes);

    int refused = 0;
    for (size_t i = 0; i < count; ++i) {
        const char *name = names[i];
        /* The search. */
        struct statx seen;
        if (statx(directory, name, 0, look, &seen) != 0) return fail("cannot look at", name);
        struct timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        const int settled = nanoseconds(seen.stx_ctime) < (int64_t)now.tv_sec * 1000000000 + now.tv_nsec - settled_ns;
        char value[256];
        long got = -1;
        if (!refused) {
            struct xattr_arguments arguments = {(uint64_t)(uintptr_t)value, sizeof value, 0};
            got = syscall(SYS_getxattrat, directory, name, 0, record_name, &arguments, sizeof arguments);
            if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
                refused = 1;
                if (fchdir(directory) != 0) return fail("cannot enter", argv[1]);
            }
        }
        if (refused) got = getxattr(name, record_name, value, sizeof value);
        if (got < 0 && errno != ENODATA) return fail("cannot read the record of", name);

        /* The change. */
        const int path = openat(directory, name, O_PATH | O_CLOEXEC);
        struct statx checked;
        if (path < 0 || statx(path, "", AT_EMPTY_PATH, look, &checked) != 0) return fail("cannot open", name);
        if (!same_file(&seen, &checked)) {
            errno = ESTALE;
            return fail("another file is", name);
        }
        char number[16];
        snprintf(number, sizeof number, "%d", path);
        const int file = openat(own_handles, number, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0) return fail("cannot reopen", name);
        close(path);
        if (flock(file, LOCK_EX | LOCK_NB) != 0) return fail("cannot lock", name);
        struct statx held;
        if (statx(file, "", AT_EMPTY_PATH, look, &held) != 0) return fail("cannot look at", name);
        if (!settled || nanoseconds(held.stx_ctime) != nanoseconds(seen.stx_ctime)) {
            if (fgetxattr(file, record_name, value, sizeof value) < 0 && errno != ENODATA)
                return fail("cannot read the record of", name);
        }
        if (fsetxattr(file, record_name, read_only_value, sizeof read_only_value - 1, 0) != 0)
            return fail("cannot set the record of", name);
        if (fchmod(file, held.stx_mode & 07555) != 0) return fail("cannot chmod", name);
        close(file);

        /* The line, its items in zones of 14 as ATRSET prints them. */
        char line[600];
        const int n = snprintf(line, sizeof line, "%-14s %-13lluA             RA\r\n", name,
                               (unsigned long long)held.stx_size);
        write_line(line, (size_t)n);
    }
    return 0;
}
