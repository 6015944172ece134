// The console layer at the edges of its two 64 KiB buffers: entries of every shape placed at every
// byte around the end of a full read, and every prompt split at every byte by the end of the
// output buffer. What must come out is worked out from how the test built the bytes.
#include "console.h"
#include "entry_trace.h"
#include "input.h"
#include "messages.h"
#include "output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using console::Entry;
using console::input::read_size;

// The bytes handed out as a file gives them to the programs' read: full reads of read_size.
struct File {
    const std::string& bytes;
    std::size_t at = 0;
};

std::size_t fill_as_a_file(void* context, char* buffer, std::size_t capacity)
{
    auto& file = *static_cast<File*>(context);
    const std::size_t count = std::min(capacity, file.bytes.size() - file.at);
    std::memcpy(buffer, file.bytes.data() + file.at, count);
    file.at += count;
    return count;
}

// Reads entries to the end through the programs' input class at the programs' read size, each
// read after the pipe discard of ask_fresh when `discard` is set; tells what came, as "5 bad end".
std::string entries(const std::string& input, bool discard)
{
    File file{input};
    std::vector<char> buffer(read_size + 1);
    console::input::Input in(fill_as_a_file, &file, buffer.data(), read_size);
    return testing_support::trace_entries(in, input.size() + 1, discard);
}

// One line's worth of input, and what reading it and the two lines after it ("3\n8\n") gives,
// with and without the discard.
struct Shape {
    const char* line;
    const char* read;         // each entry, as entries() tells them
    const char* read_discard; // only the first entry of each line
};

const Shape shapes[] = {
    {"5 0\n", "5 0 3 8 ", "5 3 8 "},
    {"-17\n", "-17 3 8 ", "-17 3 8 "},
    {"+42\r\n", "42 3 8 ", "42 3 8 "},
    {"2147483647\n", "2147483647 3 8 ", "2147483647 3 8 "},
    {"-2147483648 \t\n", "-2147483648 3 8 ", "-2147483648 3 8 "},
    {"2147483648\n", "bad 3 8 ", "bad 3 8 "},
    {"18446744073709551617\n", "bad 3 8 ", "bad 3 8 "}, // 2^64 + 1: 1 if the magnitude wrapped
    {"x9\n", "bad 3 8 ", "bad 3 8 "},
    {"- 4\n", "bad 3 8 ", "bad 3 8 "},
    {"12 34 56\r\n", "12 34 56 3 8 ", "12 3 8 "},
    {"\r\n", "3 8 ", "3 8 "},
    {"\n", "3 8 ", "3 8 "},
    {"7", "73 8 ", "73 8 "}, // no line break: its digit runs into the next line's
};

// Lines of "1" before `shape`, padded with blanks so that the shape's line starts `before` bytes
// ahead of the end of the first read; then the two lines after it.
std::string input_around_the_edge(const Shape& shape, std::size_t before, std::size_t& ones)
{
    const std::size_t start = read_size - before;
    ones = start / 2 - 1;
    std::string input;
    for (std::size_t i = 0; i < ones; ++i)
        input += "1\n";
    input.append(start - input.size() - 1, ' ');
    input += '\n';
    return input + shape.line + "3\n8\n";
}

TEST(InputEdge, EveryShapeAtEveryByteAroundTheEndOfARead)
{
    for (const Shape& shape : shapes) {
        for (std::size_t before = 0; before <= std::strlen(shape.line) + 10; ++before) {
            std::size_t ones = 0;
            const std::string input = input_around_the_edge(shape, before, ones);
            std::string filler;
            for (std::size_t i = 0; i < ones; ++i)
                filler += "1 ";
            SCOPED_TRACE(testing::Message() << "line \"" << shape.line << "\" starting " << before
                                            << " bytes before the end of the first read");
            EXPECT_EQ(entries(input, false), filler + shape.read + "end");
            EXPECT_EQ(entries(input, true), filler + shape.read_discard + "end");
        }
    }
}

// fino_a_zero's case: "5" is the last byte of the first read and " 0" follows on its line. The
// discard must know that the line was begun in the read before.
TEST(InputEdge, TheLineStartIsKeptAcrossARefill)
{
    std::string input(read_size - 2, ' ');
    input += "\n5 0\n4\n0\n";
    EXPECT_EQ(entries(input, true), "5 4 0 end");
}

constexpr std::size_t output_size = sizeof console::output::buffer.bytes;

// What the console layer writes to standard output while `body` runs in a child process whose
// standard input is `input` (a file) and whose standard output is a file. The child may write
// four buffers' worth at most (a case writes one and a few bytes) and run ten seconds: past
// either it is killed (SIGXFSZ, SIGALRM), and the case fails, rather than an output that never
// empties filling the disk.
std::string written_by(const std::function<void()>& body, const std::string& input = "")
{
    char in_path[] = "/tmp/edge_test_in_XXXXXX";
    char out_path[] = "/tmp/edge_test_out_XXXXXX";
    const int in = mkstemp(in_path);
    const int out = mkstemp(out_path);
    EXPECT_TRUE(in >= 0 && out >= 0);
    EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(in, 0, SEEK_SET);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in, 0);
        dup2(out, 1);
        const rlimit file_size{4 * output_size, 4 * output_size};
        setrlimit(RLIMIT_FSIZE, &file_size);
        signal(SIGXFSZ, SIG_DFL);
        alarm(10);
        body();
        console::output::end_program();
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status not 0");
    std::string written;
    char chunk[65536];
    lseek(out, 0, SEEK_SET);
    for (ssize_t got; (got = read(out, chunk, sizeof chunk)) > 0;)
        written.append(chunk, static_cast<std::size_t>(got));
    close(in);
    close(out);
    unlink(in_path);
    unlink(out_path);
    return written;
}

// Every text the programs write, split at every byte by the end of the buffer, and whole just
// before it: the prompts through both questions, the reports through write.
TEST(OutputEdge, EveryTextSplitAtEveryByte)
{
    for (const std::string& text : messages::all_texts()) {
        const bool prompt = std::ranges::find(messages::prompts, text) != messages::prompts.end();
        for (std::size_t first_part = 0; first_part <= text.size(); ++first_part) {
            SCOPED_TRACE(testing::Message()
                         << "\"" << text << "\" split after " << first_part << " bytes");
            const std::string before(output_size - first_part, '.');
            for (const int way : {0, 1}) {
                if (way == 1 && !prompt)
                    break;
                const std::string written = written_by(
                    [&] {
                        console::write(before);
                        std::int32_t value = -7;
                        if (!prompt)
                            console::write(text);
                        else if (way == 0)
                            value = console::ask(text);
                        else
                            value = console::ask_fresh(text);
                        console::write(value);
                    },
                    "-7\n");
                EXPECT_TRUE(written == before + text + "-7")
                    << (prompt ? way == 0 ? "ask" : "ask_fresh" : "write") << " wrote "
                    << written.size() << " bytes, ending \"" << written.substr(written.size() - 60)
                    << "\"";
            }
        }
    }
}

TEST(OutputEdge, TheLastByteBeforeTheEdgeAndTheFirstAfterIt)
{
    for (const std::size_t length : {output_size - 1, output_size, output_size + 1}) {
        SCOPED_TRACE(testing::Message() << length << " bytes in one byte writes");
        const std::string written = written_by([&] {
            for (std::size_t i = 0; i < length; ++i)
                console::write(i + 1 == length ? "!" : "a");
            console::write(std::int64_t{-5});
        });
        EXPECT_TRUE(written == std::string(length - 1, 'a') + "!-5")
            << written.size() << " bytes, ending \"" << written.substr(written.size() - 10) << "\"";
    }
}

} // namespace
