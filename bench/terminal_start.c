/* What a run on a terminal does at start that the terminal listing's
 * floor (bench/listing_floor.c) does not, step by step as the run does
 * it: the terminfo library loaded (as the run loads it, only for a
 * terminal), the terminal's entry read and its cursor addressing and
 * cursor report looked up, the character set of the user's locale, and
 * the question where the cursor stands with the wait for its answer.
 *
 *   terminal_start FILE     run on the terminal (bench/terminal_start.sh)
 *
 * Appends to FILE one line of the four times in microseconds. Without a
 * terminal (the benchmark's run to /dev/null) it does nothing.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* The answer ESC [ row ; column R, read whole: false when none came. */
static int take_answer(int fd) {
    char answer[64];
    size_t got = 0;
    while (got < sizeof answer) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) return 0;
        const ssize_t n = read(fd, answer + got, sizeof answer - got);
        if (n <= 0) return 0;
        got += (size_t)n;
        if (memchr(answer, 'R', got)) return 1;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: terminal_start FILE\n");
        return 2;
    }
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct termios modes, raw;
    if (tcgetattr(fd, &modes) != 0) return 0;

    const double start = now_us();
    void *library = dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
    int (*setup)(const char *, int, int *) = library ? (int (*)(const char *, int, int *))dlsym(library, "setupterm") : NULL;
    char *(*string)(const char *) = library ? (char *(*)(const char *))dlsym(library, "tigetstr") : NULL;
    const double loaded = now_us();
    int status = 0;
    if (!setup || !string || setup(NULL, fd, &status) != 0) {
        fprintf(stderr, "terminal_start: no terminfo entry for this terminal\n");
        return 1;
    }
    string("cup");
    string("u7");
    const double entry = now_us();
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    if (locale) {
        nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    }
    const double character_set = now_us();

    raw = modes;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    const double asked = now_us();
    const int answered = write(fd, "\x1b[6n", 4) == 4 && take_answer(fd);
    const double answer = now_us();
    tcsetattr(fd, TCSANOW, &modes);
    if (!answered) {
        fprintf(stderr, "terminal_start: the terminal did not say where its cursor stands\n");
        return 1;
    }
    FILE *out = fopen(argv[1], "a");
    if (!out) return 1;
    fprintf(out, "%.0f %.0f %.0f %.0f\n", loaded - start, entry - loaded, character_set - entry, answer - asked);
    return fclose(out) == 0 ? 0 : 1;
}
