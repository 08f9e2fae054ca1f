/* What asking the terminal where its cursor stands costs a run that waits
 * for the answer, as every program on a terminal does once at start (to
 * draw below the shell's lines): the question sent, then a wait until the
 * answer is there to read. The floor beside ATRSET's terminal listing
 * (bench/listing_floor.c) sends the question among its bytes but never
 * waits for it, so this wait is part of what the listing costs beyond it.
 *
 *   cursor_question QUESTIONS FILE     run on the terminal (bench/terminal_bench)
 *
 * Asks QUESTIONS times, one after the other, and appends to FILE the time
 * from the first question to its answer (what a run's start waits), then
 * the median of all, with the middle half: the reader at the other end
 * is awake and at hand for the later ones. Without a terminal (the
 * benchmark's run to /dev/null) it does nothing.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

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
    if (argc != 3 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: cursor_question QUESTIONS FILE\n");
        return 2;
    }
    const int questions = atoi(argv[1]);
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct termios modes, raw;
    if (tcgetattr(fd, &modes) != 0) return 0;
    raw = modes;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    double *waits = calloc((size_t)questions, sizeof *waits);
    int asked = 0;
    for (; waits && asked < questions; ++asked) {
        const double start = now_us();
        if (write(fd, "\x1b[6n", 4) != 4 || !take_answer(fd)) break;
        waits[asked] = now_us() - start;
    }
    tcsetattr(fd, TCSANOW, &modes);
    if (asked < questions) {
        fprintf(stderr, "cursor_question: the terminal answered %d of %d questions\n", asked, questions);
        return 1;
    }
    const double first = waits[0];
    qsort(waits, (size_t)questions, sizeof *waits, by_value);
    FILE *out = fopen(argv[2], "a");
    if (!out) return 1;
    fprintf(out, "question to answer: first %.0f us; median %.0f us (middle half %.0f to %.0f) of %d questions\n", first,
            waits[(questions - 1) / 2], waits[questions / 4], waits[(3 * questions) / 4], questions);
    return fclose(out) == 0 ? 0 : 1;
}
