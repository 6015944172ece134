/* Makes the inputs of a sequence reader's dialogue, and feeds one to a program through a pipe,
 * measuring the program alone.
 *
 *   drive --make SHAPE COUNT FILE
 *   drive [--peak] [--out FILE] INPUT PROGRAM [ARGUMENT...]
 *
 * --make writes to FILE the size COUNT on a line, then COUNT values in the named shape, then a
 * line "0", and prints "sum=" what the values add up to, for checking a program's answer. The
 * values are never 0, so that ricerca_zero and fino_a_zero read them all, as somma_successione
 * does; each shape has its own fixed seed, the same on every machine. The shapes:
 *
 *   short     -999999 to 999999, one a line
 *   full      the whole 32-bit range, one a line
 *   crlf      the same, each line ended by CR LF
 *   limits    -2147483648, +2147483647, and values of the whole range with a '+' on the others
 *   blanks    up to 20 blanks and tabs, mixed at random, before each value of the whole range
 *   trailing  up to 20 blanks after each value of the whole range
 *   ten       ten values of the whole range on a line
 *   bad       the whole range, and one line in ten a bad answer before a value: letters, or a
 *             number just out of the range or far from it (each of those costs one more prompt)
 *
 * The second form feeds INPUT to PROGRAM, with the program's output going to FILE (/dev/null by
 * default). One line is printed: cpu_us (user and system time) and peak_kib (with --peak, else
 * -1). drive exits 1 if the program did not exit with status 0.
 *
 * The peak resident memory is read from /proc as the program exits, stopped there by ptrace: the
 * ru_maxrss of wait4 would count the forked copy of drive, before exec, too. With --peak the
 * program also runs without address space randomisation, so that where the libraries land does
 * not change its peak from run to run. */
#define _DEFAULT_SOURCE /* wait4 */

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static _Noreturn void fail(const char* what)
{
    fprintf(stderr, "drive: %s: %s\n", what, strerror(errno));
    exit(2);
}

/* xorshift64: the same numbers on every machine. */
static uint64_t state;
static uint64_t next_random(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}
/* A number from 0 to bound - 1. */
static long long below(long long bound) { return (long long)(next_random() % (uint64_t)bound); }

/* A value of the whole 32-bit range, or of -999999 to 999999; never 0. */
static long long whole_range(void)
{
    const long long value = (long long)(next_random() & 0xffffffffU) - 2147483648LL;
    return value != 0 ? value : 1;
}
static long long short_range(void)
{
    const long long value = below(1999999) - 999999;
    return value != 0 ? value : 1;
}

struct Shape {
    const char* name;
    uint64_t seed;
};
static const struct Shape shapes[] = {
    {"short", 88172645463325252ULL},
    {"full", 1},
    {"crlf", 2},
    {"limits", 3},
    {"blanks", 4},
    {"trailing", 5},
    {"ten", 6},
    {"bad", 7},
};

/* Writes the input of one shape to `out` and returns the sum of its values. */
static long long make(const char* shape, long long count, FILE* out)
{
    size_t which = 0;
    while (which < sizeof shapes / sizeof *shapes && strcmp(shapes[which].name, shape) != 0)
        ++which;
    if (which == sizeof shapes / sizeof *shapes) {
        fprintf(stderr, "drive: no shape named %s\n", shape);
        exit(2);
    }
    state = shapes[which].seed;
    const char* const line_end = strcmp(shape, "crlf") == 0 ? "\r\n" : "\n";
    fprintf(out, "%lld%s", count, line_end);
    long long sum = 0;
    for (long long index = 0; index < count; ++index) {
        long long value = 0;
        if (strcmp(shape, "short") == 0) {
            value = short_range();
            fprintf(out, "%lld\n", value);
        } else if (strcmp(shape, "limits") == 0) {
            const long long pick = below(4);
            value = pick == 0 ? -2147483648LL : pick == 1 ? 2147483647 : whole_range();
            fprintf(out, value > 0 ? "+%lld\n" : "%lld\n", value);
        } else if (strcmp(shape, "blanks") == 0) {
            for (long long blanks = below(21); blanks > 0; --blanks)
                fputc(below(2) ? ' ' : '\t', out);
            value = whole_range();
            fprintf(out, "%lld\n", value);
        } else if (strcmp(shape, "trailing") == 0) {
            value = whole_range();
            fprintf(out, "%lld%*s\n", value, (int)below(21), "");
        } else if (strcmp(shape, "ten") == 0) {
            value = whole_range();
            fprintf(out, "%lld%s", value, index % 10 == 9 || index + 1 == count ? "\n" : " ");
        } else if (strcmp(shape, "bad") == 0) {
            if (below(10) == 0) {
                static const char* const letters[] = {"abc", "x", "dieci", "+a", "-"};
                const long long pick = below(7);
                if (pick < 5)
                    fprintf(out, "%s\n", letters[pick]);
                else if (pick == 5)
                    fprintf(out, "%s\n", below(2) ? "2147483648" : "-2147483649");
                else
                    fprintf(out, "%lld\n", 2147483648LL + below(1000000000000LL));
            }
            value = whole_range();
            fprintf(out, "%lld\n", value);
        } else {
            value = whole_range();
            fprintf(out, "%lld%s", value, line_end);
        }
        sum += value;
    }
    fprintf(out, "0%s", line_end);
    return sum;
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

/* The whole input, read before the program starts, so that it never waits for a slow writer. */
static char* read_whole(const char* path, size_t* length)
{
    const int file = open(path, O_RDONLY);
    struct stat about;
    if (file < 0 || fstat(file, &about) != 0)
        fail(path);
    char* const bytes = malloc((size_t)about.st_size + 1);
    if (!bytes)
        fail("malloc");
    size_t done = 0;
    while (done < (size_t)about.st_size) {
        const ssize_t got = read(file, bytes + done, (size_t)about.st_size - done);
        if (got <= 0)
            fail(path);
        done += (size_t)got;
    }
    close(file);
    *length = done;
    return bytes;
}

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "--make") == 0) {
        FILE* const out = fopen(argv[4], "w");
        if (!out)
            fail(argv[4]);
        const long long sum = make(argv[2], atoll(argv[3]), out);
        if (fclose(out) != 0)
            fail(argv[4]);
        printf("sum=%lld\n", sum);
        return 0;
    }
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
        fputs("usage: drive --make SHAPE COUNT FILE\n"
              "       drive [--peak] [--out FILE] INPUT PROGRAM [ARGUMENT...]\n",
              stderr);
        return 2;
    }
    size_t length = 0;
    const char* const input = read_whole(argv[at], &length);
    char** const program = argv + at + 1;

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
    printf("cpu_us=%lld peak_kib=%ld\n", cpu, peak);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
