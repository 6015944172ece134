// Running the programs under test: with all input given at once, or as a dialogue through pipes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace testing_support
{

using namespace std::chrono_literals;

struct Outcome {
    std::string out;
    std::string err;
    bool exited = false;  // ended by itself, with exit_status
    int exit_status = -1; // or, when it did not:
    int signal = 0;       // the signal that ended it
    bool timed_out = false;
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

// Runs the command with `input` on a pipe as its standard input, which is closed once written;
// kills it after `limit`.
Outcome run(const std::vector<std::string>& command, std::string_view input,
            std::chrono::milliseconds limit = 20s);

// A program driven through pipes, as another program would: answer after reading the prompt.
class Dialogue
{
  public:
    explicit Dialogue(const std::vector<std::string>& command);
    ~Dialogue();
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    // Reads output until `text` comes, after what was matched before; false if it does not come
    // within `limit`.
    bool expect(std::string_view text, std::chrono::milliseconds limit = 10s);
    void send(std::string_view text);
    void close_input();
    // Waits for the end; everything written after the last match is in out.
    Outcome finish(std::chrono::milliseconds limit = 10s);

    const std::string& output() const { return seen_; }

  private:
    bool read_some(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int errors_ = -1;
    std::string seen_;
    std::size_t matched_ = 0;
};

// Starts the command with the given descriptors as its 0, 1 and 2; returns its pid.
pid_t spawn(const std::vector<std::string>& command, int in, int out, int err);

} // namespace testing_support
