/* Runs a command as on Linux before 6.13 (Debian 12's kernel): the
 * system calls that kernel lacks, getxattrat, setxattrat, listxattrat
 * and removexattrat (463 to 466 in the common table), answer ENOSYS.
 *
 *   without_xattrat COMMAND [ARGUMENTS...]
 *
 * The filter stays on the command and everything it starts. */
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: without_xattrat COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    struct sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 463, 0, 2),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 466, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog filter = {sizeof program / sizeof program[0], program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        perror("without_xattrat: seccomp");
        return 1;
    }
    execvp(argv[1], argv + 1);
    perror("without_xattrat: exec");
    return 127;
}
