// Running the programs under test: with all input given at once, or as a dialogue through pipes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace testing_support
{

using namespace std::chrono_literals;

// The most a program under test may write into a file, or into a pipe or a terminal that a
// dialogue reads, where the test sets no bound of its own: a program that writes on without end (a
// buffer that never empties) is stopped there and fails its test, before it fills the disk or the
// test's memory. The largest output of a file or a dialogue here is a few megabytes.
constexpr std::size_t most_written = std::size_t{64} << 20;

struct Outcome {
    std::string out;
    std::string err;
    bool exited = false;  // ended by itself, with exit_status
    int exit_status = -1; // or, when it did not:
    int signal = 0;       // the signal that ended it
    bool timed_out = false;
    bool too_much_output = false;          // killed for writing more than it was allowed
    std::chrono::microseconds cpu_time{0}; // user and system time the process itself used
};

// Where the programs are and how to start them: a directory, a launcher to put before the program
// (empty to start it directly) and the suffix of their file names.
struct Programs {
    std::string directory;
    std::vector<std::string> launcher;
    std::string suffix;

    std::vector<std::string> command(std::string_view name) const;
    // Reads --programs=DIR, --launcher=CMD (repeatable) and --suffix=S from the test's arguments.
    static Programs& current();
    static void configure(int argc, char** argv);
};

// Whether the program ended by itself with status 0 and wrote nothing on standard error; if not,
// what it did instead: the signal, the time-out, the status or the text.
::testing::AssertionResult ended_well(const Outcome& outcome);

// Runs the command with `input` on a pipe as its standard input, which is closed once written;
// kills it after `limit`, or once it has written more than `most_output` bytes on its standard
// output and error together (a program that spins would otherwise fill the test's memory before
// the time is up).
Outcome run(const std::vector<std::string>& command, std::string_view input,
            std::chrono::milliseconds limit = 20s, std::size_t most_output = most_written);

// Runs the command with `input` in a regular file as its standard input, so that every read but
// the last fills the program's buffer and the buffer's edges fall where the input was laid out;
// standard output and error are files too, of most_written bytes at most (spawn). Kills it after
// `limit`.
Outcome run_from_file(const std::vector<std::string>& command, std::string_view input,
                      std::chrono::milliseconds limit = 20s);

// Runs the command with its standard input closed from the start: descriptor 0 is not open in
// it at all.
Outcome run_with_input_closed(const std::vector<std::string>& command,
                              std::chrono::milliseconds limit = 20s);

// A program driven through pipes, as another program would: answer after reading the prompt.
// With `non_blocking`, the program's ends of its input and output pipes are non-blocking, as when
// whoever handed them over had set O_NONBLOCK: its reads and writes say "try again" instead of
// waiting.
class Dialogue
{
  public:
    explicit Dialogue(const std::vector<std::string>& command, bool non_blocking = false);
    ~Dialogue();
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    // Reads output until `text` comes, after what was matched before; false if it does not come
    // within `limit`.
    bool expect(std::string_view text, std::chrono::milliseconds limit = 10s);
    void send(std::string_view text);
    void close_input();
    // Waits for the end; everything written after the last match is in out. A program that wrote
    // more than most_written bytes while it was read was killed then: too_much_output.
    Outcome finish(std::chrono::milliseconds limit = 10s);

    const std::string& output() const { return seen_; }

    // From now on reads the program's output `bytes` at a time, as a slow reader would: the pipe
    // then has room for part of a large write, never for the whole of it.
    void read_in_pieces_of(std::size_t bytes) { piece_ = bytes; }
    // Waits until the output pipe is full, which makes the program's next write wait; false if
    // that does not come within `limit`.
    bool wait_until_output_pipe_full(std::chrono::milliseconds limit = 10s) const;

  private:
    bool read_some(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int errors_ = -1;
    std::string seen_;
    std::size_t matched_ = 0;
    std::size_t piece_ = 0; // 0: as much as there is
    bool too_much_ = false;
};

// What the command processor's PAUSE writes, run through the launcher of the current programs
// (`cmd /c PAUSE` under Wine) with its input at its end: the text is its own, in the language of
// the system it runs on. Empty if it did not run or wrote nothing. Run once; later calls give the
// same text.
const std::string& command_processor_pause();

// The command as exec takes it: its words, then a null pointer. The words stay the command's.
std::vector<char*> argv_of(const std::vector<std::string>& command);

// The bytes, readable in a failure message, cut after `most`.
std::string printable(std::string_view bytes, std::size_t most = 300);

// Whether a program wrote exactly what was expected; if not, where the two part, with the bytes
// around that place (whole, where both are short): a failure message of a few lines, even when a
// program wrote megabytes.
::testing::AssertionResult same_bytes(std::string_view written, std::string_view expected);

enum class Drained { some, none_yet, ended };

// Reads what is there from `fd`, once, onto `into`: some bytes, none yet (interrupted, or a
// non-blocking descriptor with nothing to give), or the end (of a pipe; EIO on a terminal that all
// others have closed).
Drained drain(int fd, std::string& into);

// Starts the command with the given descriptors as its 0, 1 and 2 (0 closed where `in` is
// negative); returns its pid. It may write no file past most_written bytes: a write beyond ends it
// with SIGXFSZ (which wait_for_end reports as too much output).
pid_t spawn(const std::vector<std::string>& command, int in, int out, int err);

// Waits for the end of a process started by spawn; kills it after `limit`. Only the exit status,
// the signal, the time-out and the time used are filled in.
Outcome wait_for_end(pid_t pid, std::chrono::milliseconds limit);

} // namespace testing_support
