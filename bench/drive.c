/* Feeds one program a sequence through a pipe and measures the program alone.
 *
 *   drive [--peak] [--out FILE] COUNT PROGRAM [ARGUMENT...]
 *
 * The input is a sequence reader's dialogue: the size COUNT, then COUNT values, one a line, from
 * -999999 to 999999 and the same on every run. The program's output goes to FILE (/dev/null by
 * default). One line is printed: cpu_us (user and system time), peak_kib (with --peak, else -1)
 * and sum, what the values add up to, for checking the program's answer. drive exits 1 if the
 * program did not exit with status 0.
 *
 * The peak resident memory is read from /proc as the program exits, stopped there by ptrace: the
 * ru_maxrss of wait4 would count the forked copy of drive, before exec, too. With --peak the
 * program also runs without address space randomisation, so that where the libraries land does
 * not change its peak from run to run. */
#define _DEFAULT_SOURCE /* wait4 */

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static _Noreturn void fail(const char* what)
{
    fprintf(stderr, "drive: %s: %s\n", what, strerror(errno));
    exit(2);
}

static long peak_kib(pid_t program)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)program);
    FILE* const status = fopen(path, "r");
    char line[256];
    long peak = -1;
    while (status && fgets(line, sizeof line, status) && sscanf(line, "VmHWM: %ld", &peak) != 1) {
    }
    if (status)
        fclose(status);
    return peak;
}

int main(int argc, char** argv)
{
    int trace = 0, at = 1;
    const char* out = "/dev/null";
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (strcmp(argv[at], "--peak") == 0)
            trace = 1;
        else if (strcmp(argv[at], "--out") == 0 && at + 1 < argc)
            out = argv[++at];
        else
            break;
    }
    if (argc - at < 2) {
        fputs("usage: drive [--peak] [--out FILE] COUNT PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const long long count = atoll(argv[at]);
    char** const program = argv + at + 1;

    /* The whole input is made first, so that the program never waits for a slow writer. */
    char* const input = malloc(24 + 8 * (size_t)count);
    if (!input)
        fail("malloc");
    size_t length = (size_t)sprintf(input, "%lld\n", count);
    long long sum = 0;
    unsigned long long state = 88172645463325252ULL;
    for (long long index = 0; index < count; ++index) {
        state ^= state << 13; /* xorshift64: the same numbers on every machine */
        state ^= state >> 7;
        state ^= state << 17;
        const long long value = (long long)(state % 1999999) - 999999;
        sum += value;
        length += (size_t)sprintf(input + length, "%lld\n", value);
    }

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        fail("pipe");
    const pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        const int output = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output < 0 || dup2(pipe_ends[0], 0) < 0 || dup2(output, 1) < 0)
            fail("the program's input and output");
        close(pipe_ends[1]);
        if (trace && ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0)
            fail("ptrace");
        if (trace)
            personality((unsigned long)personality(0xffffffff) | ADDR_NO_RANDOMIZE);
        execvp(program[0], program);
        fail(program[0]);
    }
    close(pipe_ends[0]);
    /* A second process writes the input, so that this one can follow the program's stops. It
     * writes a pipe's worth at a time: one large write makes the program's reads return a page
     * or so each, which took four times the program's cpu time. */
    const pid_t writer = fork();
    if (writer < 0)
        fail("fork");
    if (writer == 0) {
        signal(SIGPIPE, SIG_IGN); /* a program that stops reading early is seen at its exit */
        for (size_t done = 0; done < length;) {
            const size_t chunk = length - done < 65536 ? length - done : 65536;
            const ssize_t put = write(pipe_ends[1], input + done, chunk);
            if (put < 0 && errno != EINTR)
                _exit(0);
            done += put > 0 ? (size_t)put : 0;
        }
        _exit(0);
    }
    close(pipe_ends[1]);

    int status = 0;
    struct rusage usage;
    long peak = -1;
    for (int started = 0;;) {
        if (wait4(child, &status, 0, &usage) < 0)
            fail("wait4");
        if (!WIFSTOPPED(status))
            break; /* only a traced program stops: after exec, at its exit, or for a signal */
        int signal_to_pass = 0;
        if (!started && WSTOPSIG(status) == SIGTRAP) {
            started = 1;
            ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(long)PTRACE_O_TRACEEXIT);
        } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            peak = peak_kib(child);
        } else {
            signal_to_pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, NULL, (void*)(long)signal_to_pass);
    }
    waitpid(writer, NULL, 0);
    const long long cpu = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                          usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    printf("cpu_us=%lld peak_kib=%ld sum=%lld\n", cpu, peak, sum);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
