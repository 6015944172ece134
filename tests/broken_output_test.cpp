// Standard output that fails: a pipe nobody reads any more, a closed descriptor, a full device.
// Nobody can follow the dialogue then, so a program must end rather than wait for an answer:
// standard input stays open and silent here, and a program that did not see the failure would
// wait on it for ever. It ends with status 0 in every case, a reader that went away included:
// scripts that run it under "set -o pipefail" rely on the status, so SIGPIPE must not end it.
#include "dialogues.h"
#include "process.h"
#include "programs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using namespace std::chrono_literals;

enum class Failure {
    reader_gone,                 // a pipe whose reading end is closed, SIGPIPE's default action
    reader_gone_sigpipe_ignored, // the same, SIGPIPE ignored: the write fails with EPIPE
    closed,                      // descriptor 1 is not open at all: EBADF
    device_full,                 // /dev/full: ENOSPC
};

const char* name_of(Failure failure)
{
    switch (failure) {
    case Failure::reader_gone:
        return "pipe without reader";
    case Failure::reader_gone_sigpipe_ignored:
        return "pipe without reader, SIGPIPE ignored";
    case Failure::closed:
        return "closed";
    case Failure::device_full:
        return "/dev/full";
    }
    return "?";
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read_end = ends[0];
            write_end = ends[1];
        }
    }
    ~Pipe() { close_both(); }
    void close_read() { close_end(read_end); }
    void close_write() { close_end(write_end); }
    void close_both()
    {
        close_read();
        close_write();
    }
    static void close_end(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// Starts the program with its output failing as told and its input a pipe kept open. With
// `answer`, the output works until the first prompt has been read; then the reader goes away and
// the answer is typed. Gives how the program ended and what it wrote on standard error.
Outcome run_with_failing_output(std::string_view program, Failure failure, const char* answer)
{
    signal(SIGPIPE, SIG_IGN); // the test itself writes to pipes that may have no reader
    std::vector<std::string> command = Programs::current().command(program);
    if (failure == Failure::reader_gone_sigpipe_ignored) // an ignored signal stays so across exec
        command.insert(command.begin(), {"/bin/sh", "-c", "trap '' PIPE; exec \"$@\"", "sh"});
    if (failure == Failure::closed)
        command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$@\" >&-", "sh"});

    Pipe input, output, errors;
    if (answer == nullptr)
        output.close_read(); // before the start, or the first prompt would still find room
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    const int out = failure == Failure::device_full ? full : output.write_end;
    const pid_t pid = testing_support::spawn(command, input.read_end, out, errors.write_end);
    close(full);
    input.close_read();
    output.close_write();
    errors.close_write();

    if (answer != nullptr) {
        pollfd ready{output.read_end, POLLIN, 0};
        char prompt[256];
        EXPECT_EQ(poll(&ready, 1, 10'000), 1) << "no prompt came";
        EXPECT_GT(read(output.read_end, prompt, sizeof prompt), 0) << "no prompt came";
    }
    output.close_read();
    if (answer != nullptr) {
        const std::string_view typed = answer;
        EXPECT_EQ(write(input.write_end, typed.data(), typed.size()),
                  static_cast<ssize_t>(typed.size()));
    }

    Outcome outcome = testing_support::wait_for_end(pid, 10s);
    fcntl(errors.read_end, F_SETFL, O_NONBLOCK);
    while (testing_support::drain(errors.read_end, outcome.err) == testing_support::Drained::some) {
    }
    return outcome;
}

void expect_ended_quietly(const Outcome& outcome, Failure failure)
{
    // Timed out: it waits for input nobody will answer.
    EXPECT_TRUE(ended_well(outcome)) << name_of(failure);
}

const Failure all_failures[] = {Failure::reader_gone, Failure::reader_gone_sigpipe_ignored,
                                Failure::closed, Failure::device_full};

// The programs that ask (or, with `asking` false, those that ask nothing): one that did not see
// the failure would wait for an answer for ever.
std::vector<std::string_view> programs_that_ask(bool asking = true)
{
    std::vector<std::string_view> chosen;
    for (const programs::Program& program : programs::all)
        if (dialogues::of(program.name).first_question.empty() != asking)
            chosen.push_back(program.name);
    return chosen;
}

TEST(FailingOutput, FromTheStartEveryProgramEnds)
{
    for (const std::string_view program : programs_that_ask())
        for (const Failure failure : all_failures) {
            SCOPED_TRACE(std::string(program) + ", output " + name_of(failure));
            expect_ended_quietly(run_with_failing_output(program, failure, nullptr), failure);
        }
}

// A program that asks nothing (somma_cicli) writes everything at its end and ends, whether the
// failed write is seen or not. What can go wrong there is how it ends: killed by SIGPIPE, or
// retrying a write that failed for good (EBADF, ENOSPC, EPIPE) for ever.
TEST(FailingOutput, AProgramThatOnlyWritesEndsWithStatusZero)
{
    for (const std::string_view program : programs_that_ask(false))
        for (const Failure failure : all_failures) {
            SCOPED_TRACE(std::string(program) + ", output " + name_of(failure));
            const Outcome outcome = run_with_failing_output(program, failure, nullptr);
            expect_ended_quietly(outcome, failure);
            EXPECT_LT(outcome.cpu_time, 1s) << "it spun on the failed write";
        }
}

// The reader reads the first prompt and goes away; the answer makes the program write again
// (a report, or the next prompt before it waits), and that write fails.
TEST(FailingOutput, WhenTheReaderGoesAwayMidDialogueTheProgramEnds)
{
    for (const std::string_view program : programs_that_ask()) {
        for (const Failure failure : {Failure::reader_gone, Failure::reader_gone_sigpipe_ignored}) {
            SCOPED_TRACE(std::string(program) + ", output " + name_of(failure));
            expect_ended_quietly(run_with_failing_output(program, failure, "1\n"), failure);
        }
    }
}

} // namespace
