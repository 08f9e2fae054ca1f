/* The least a change to read-only needs per file, as a yardstick for
 * ATRSET's /R+: for every regular file of a directory one stat, one
 * setxattr of user.DOSATTRIB (the attribute text Wine writes) and one
 * chmod that takes the write bits away.
 *
 *   attribute_floor set DIR     the change, timed by bench/atrset_bench.sh
 *   attribute_floor reset DIR   every file writable again, without user.DOSATTRIB
 *   attribute_floor check DIR   exit 1 unless every file is read-only in mode and attribute
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static const char attribute_name[] = "user.DOSATTRIB";
/* Archive and read-only, as lower-case hex text. */
static const char read_only_value[] = "0x21";

static int fail(const char *what, const char *name) {
    fprintf(stderr, "attribute_floor: %s %s: %s\n", what, name, strerror(errno));
    return 1;
}

static int is_read_only(const char *name, const struct stat *info) {
    char value[64];
    const ssize_t size = getxattr(name, attribute_name, value, sizeof value - 1);
    if ((info->st_mode & 0222) != 0 || size <= 2) return 0;
    value[size] = 0;
    return strncmp(value, "0x", 2) == 0 && (strtol(value + 2, NULL, 16) & 1) != 0;
}

int main(int argc, char **argv) {
    if (argc != 3 || (strcmp(argv[1], "set") && strcmp(argv[1], "reset") && strcmp(argv[1], "check"))) {
        fprintf(stderr, "usage: attribute_floor set|reset|check DIR\n");
        return 2;
    }
    const char mode = argv[1][0];
    if (chdir(argv[2]) != 0) return fail("cannot enter", argv[2]);
    DIR *directory = opendir(".");
    if (!directory) return fail("cannot read", argv[2]);
    const struct dirent *entry;
    long wrong = 0;
    while ((entry = readdir(directory)) != NULL) {
        struct stat info;
        if (fstatat(dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return fail("cannot stat", entry->d_name);
        if (!S_ISREG(info.st_mode)) continue;
        if (mode == 's') {
            if (setxattr(entry->d_name, attribute_name, read_only_value, sizeof read_only_value - 1, 0) != 0)
                return fail("cannot set the attribute of", entry->d_name);
            if (chmod(entry->d_name, info.st_mode & 07555) != 0) return fail("cannot chmod", entry->d_name);
        } else if (mode == 'r') {
            /* Writable first: a normal user may remove a user.* attribute
             * only from a file it may write. */
            if (chmod(entry->d_name, 0644) != 0) return fail("cannot chmod", entry->d_name);
            if (removexattr(entry->d_name, attribute_name) != 0 && errno != ENODATA)
                return fail("cannot remove the attribute of", entry->d_name);
        } else if (!is_read_only(entry->d_name, &info)) {
            ++wrong;
        }
    }
    closedir(directory);
    if (wrong) {
        fprintf(stderr, "attribute_floor: %ld files in %s are not read-only\n", wrong, argv[2]);
        return 1;
    }
    return 0;
}
