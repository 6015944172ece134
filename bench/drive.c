/* Runs one program under measurement, with its answers fed through a pipe.
 *
 *   drive [--out FILE] [--runs N] [--peak] sequence COUNT PROGRAM [ARGUMENT...]
 *   drive [--out FILE] [--runs N] [--peak] text TEXT PROGRAM [ARGUMENT...]
 *
 * "sequence" feeds the dialogue of a sequence reader: the size COUNT, then COUNT values, one a
 * line, in the range -999999 to 999999 and the same every time. "text" feeds TEXT, in which "\n"
 * stands for a line break. The program's standard output goes to FILE, /dev/null by default.
 *
 * For each run one line is printed, with the figures of the program alone:
 *
 *   cpu_us=... user_us=... sys_us=... peak_kib=... wall_us=... status=... sum=...
 *
 * cpu_us is user and system time together; peak_kib is the peak resident memory, measured only
 * with --peak (otherwise, and if it could not be read, -1), since it costs the program some system
 * time. With --peak the program runs with address space randomisation off: where the libraries
 * land changes how many of their pages are mapped by as much as 10% from run to run, and with one
 * layout for every run the peaks of two runs differ only by what the runs themselves did. wall_us
 * runs from the start of the program to its end. status is the exit status, or signal_N; sum is
 * what the values fed add up to, for checking the program's answer. drive exits 1 if a program did
 * not exit with status 0.
 */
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
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The whole input, made before the program starts: writing it then costs next to nothing, and the
 * program does not wait for a slow writer. */
struct input {
    char* bytes;
    size_t length;
    long long sum; /* of the values of a sequence */
};

static _Noreturn void fail(const char* what)
{
    fprintf(stderr, "drive: %s: %s\n", what, strerror(errno));
    exit(2);
}

static void* allocate(size_t size)
{
    void* const bytes = malloc(size);
    if (!bytes)
        fail("malloc");
    return bytes;
}

static struct input make_text(const char* text)
{
    struct input input = {allocate(strlen(text) + 1), 0, 0};
    for (const char* at = text; *at; ++at) {
        if (at[0] == '\\' && at[1] == 'n') {
            input.bytes[input.length++] = '\n';
            ++at;
        } else {
            input.bytes[input.length++] = *at;
        }
    }
    return input;
}

static struct input make_sequence(long long count)
{
    /* at most 8 bytes a value: a sign, six digits, a line break */
    struct input input = {allocate(24 + 8 * (size_t)count), 0, 0};
    input.length = (size_t)sprintf(input.bytes, "%lld\n", count);
    unsigned long long state = 88172645463325252ull;
    for (long long index = 0; index < count; ++index) {
        /* xorshift64: cheap, and the same numbers on every machine */
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const long long value = (long long)(state % 1999999) - 999999;
        input.sum += value;
        input.length += (size_t)sprintf(input.bytes + input.length, "%lld\n", value);
    }
    return input;
}

/* Writes all of it, or as much as the program takes before it closes its end of the pipe. */
static void feed(int fd, const struct input* input)
{
    const char* bytes = input->bytes;
    size_t length = input->length;
    while (length > 0) {
        const ssize_t put = write(fd, bytes, length < (1 << 16) ? length : (1 << 16));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                return;
            fail("write to the program");
        }
        bytes += put;
        length -= (size_t)put;
    }
}

static long long microseconds(struct timeval time)
{
    return (long long)time.tv_sec * 1000000 + time.tv_usec;
}

/* The program's peak resident memory in KiB, from /proc, or -1. */
static long peak_kib(pid_t program)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)program);
    FILE* const status = fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    long peak = -1;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &peak) == 1)
            break;
    fclose(status);
    return peak;
}

/* One run; returns 0 when the program exited with status 0.
 *
 * A second process writes the input, so that this one is free to wait for the program. The
 * program is traced with --peak, only to be stopped as it exits: its peak resident memory is read
 * then, from its own memory map. (The ru_maxrss of wait4 would be no use: it counts the memory of
 * the process that was forked, before exec, and that is a copy of this one.) */
static int run(const struct input* input, const char* out, int trace, char** program)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        fail("pipe");
    const pid_t writer = fork();
    if (writer < 0)
        fail("fork");
    if (writer == 0) {
        close(pipe_ends[0]);
        feed(pipe_ends[1], input);
        _exit(0);
    }

    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        const int output = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output < 0 || dup2(pipe_ends[0], 0) < 0 || dup2(output, 1) < 0) {
            perror("drive: the program's input and output");
            _exit(127);
        }
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        close(output);
        signal(SIGPIPE, SIG_DFL);
        if (trace && ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) {
            perror("drive: ptrace");
            _exit(127);
        }
        /* Where that is not allowed (some containers), the runs keep their random layouts. */
        if (trace)
            personality((unsigned long)personality(0xffffffff) | ADDR_NO_RANDOMIZE);
        execvp(program[0], program);
        fprintf(stderr, "drive: %s: %s\n", program[0], strerror(errno));
        _exit(127);
    }
    close(pipe_ends[0]);
    close(pipe_ends[1]);

    int status = 0;
    struct rusage usage;
    long peak = -1;
    int started = 0;
    for (;;) {
        if (wait4(child, &status, 0, &usage) < 0) {
            if (errno == EINTR)
                continue;
            fail("wait4");
        }
        if (!WIFSTOPPED(status))
            break; /* only a traced program stops */
        int signal_to_pass = 0;
        if (!started && WSTOPSIG(status) == SIGTRAP) { /* the stop after exec */
            started = 1;
            ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(long)PTRACE_O_TRACEEXIT);
        } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            peak = peak_kib(child);
        } else {
            signal_to_pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, NULL, (void*)(long)signal_to_pass);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    while (waitpid(writer, NULL, 0) < 0 && errno == EINTR) {
    }

    const long long user = microseconds(usage.ru_utime);
    const long long sys = microseconds(usage.ru_stime);
    const long long wall =
        (end.tv_sec - start.tv_sec) * 1000000ll + (end.tv_nsec - start.tv_nsec) / 1000;
    char how[32];
    if (WIFEXITED(status))
        snprintf(how, sizeof how, "%d", WEXITSTATUS(status));
    else
        snprintf(how, sizeof how, "signal_%d", WTERMSIG(status));
    printf("cpu_us=%lld user_us=%lld sys_us=%lld peak_kib=%ld wall_us=%lld status=%s sum=%lld\n",
           user + sys, user, sys, peak, wall, how, input->sum);
    fflush(stdout);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

static _Noreturn void usage(void)
{
    fputs("usage: drive [--out FILE] [--runs N] [--peak] sequence COUNT PROGRAM [ARGUMENT...]\n"
          "       drive [--out FILE] [--runs N] [--peak] text TEXT PROGRAM [ARGUMENT...]\n",
          stderr);
    exit(2);
}

int main(int argc, char** argv)
{
    const char* out = "/dev/null";
    long runs = 1;
    int trace = 0;
    int at = 1;
    for (; at < argc && strncmp(argv[at], "--", 2) == 0; ++at) {
        if (strcmp(argv[at], "--peak") == 0)
            trace = 1;
        else if (strcmp(argv[at], "--out") == 0 && at + 1 < argc)
            out = argv[++at];
        else if (strcmp(argv[at], "--runs") == 0 && at + 1 < argc)
            runs = strtol(argv[++at], NULL, 10);
        else
            usage();
    }
    if (argc - at < 3 || runs < 1)
        usage();

    struct input input;
    if (strcmp(argv[at], "sequence") == 0) {
        char* end = NULL;
        const long long count = strtoll(argv[at + 1], &end, 10);
        if (*end != '\0' || count < 0)
            usage();
        input = make_sequence(count);
    } else if (strcmp(argv[at], "text") == 0) {
        input = make_text(argv[at + 1]);
    } else {
        usage();
    }

    signal(SIGPIPE, SIG_IGN); /* a program that stops reading early is seen at its exit */
    int failed = 0;
    for (long index = 0; index < runs; ++index)
        failed |= run(&input, out, trace, argv + at + 2);
    return failed;
}
