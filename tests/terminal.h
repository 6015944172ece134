// A program on a pseudo-terminal of its own: the test types on the keyboard side, reads what the
// program writes there, and looks at the terminal's modes and at the program's end.
#pragma once

#include "process.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace testing_support
{

using Clock = std::chrono::steady_clock;

// Whether two sets of terminal modes are the same in every flag and control character.
bool same_modes(const termios& a, const termios& b);

// The command run by `/bin/sh -c script`, where the script names it "$@": for a test that needs a
// shell around the program (job control, redirections, what runs after it). A program started
// directly leads the terminal's session in a process group that no parent in it watches, so the
// kernel drops the SIGTSTP sent to it (SIGSTOP still stops it); under `set -m; "$@"` it is a job
// of the shell, which a SIGTSTP stops as Ctrl-Z would, and which `fg` brings back.
std::vector<std::string> in_shell(std::string_view script, const std::vector<std::string>& command);

// A program's text as a terminal passes it on: each line break as CR LF.
std::string as_on_terminal(std::string_view text);

class PseudoTerminal
{
  public:
    // Runs in the child once the terminal is its standard input, output and error and its
    // controlling terminal, just before exec; it is given the terminal's path. Between fork and
    // exec only async-signal-safe calls are allowed (open, dup2, fcntl, signal, tcsetattr...).
    using ChildSetup = std::function<void(const char* terminal_path)>;

    // Starts the command; `columns` and `rows` set the terminal's size where they are not 0.
    explicit PseudoTerminal(const std::vector<std::string>& command,
                            const ChildSetup& setup = nullptr, unsigned short columns = 0,
                            unsigned short rows = 0);
    // Kills the program's process group (the session's first, named after it), then reaps it.
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    pid_t pid() const { return pid_; }
    int keyboard() const { return keyboard_; }
    // Everything the program has written to the terminal so far, as it came.
    const std::string& output() const { return output_; }
    // Whether all that had the terminal open have closed it, or this side stopped reading it.
    bool closed() const { return closed_; }

    // Reads what comes by `deadline`, waiting at most `most` at a time; false when nothing came,
    // or the terminal was closed. Past most_written bytes in all, the program's process group is
    // killed and nothing more is read: end() then says too_much_output.
    bool read_some(Clock::time_point deadline, std::chrono::milliseconds most = 1h);
    // Waits until `text` is in the output after what was matched before; false if it does not
    // come within `limit`.
    bool expect(std::string_view text, std::chrono::milliseconds limit = 10s);
    // The output after the last match, once nothing more comes for a while.
    std::string rest();

    void type(std::string_view keys);
    // Closes the keyboard side, as a terminal window closed by its user: the program's side is
    // hung up.
    void hang_up();
    termios modes() const;
    void send_signal(int signal_number) const;

    // Waits up to `limit` for the program's end, reading its output meanwhile so that it never
    // blocks writing: exited and exit_status, or the signal; timed_out if it is still running
    // (it is not killed). out and err stay empty: the output is output(). The program is not
    // reaped before the destructor, so that its process group keeps its number.
    Outcome end(std::chrono::milliseconds limit = 10s);

  private:
    pid_t pid_ = -1;
    int keyboard_ = -1;
    bool closed_ = false;
    bool too_much_ = false;
    std::string output_;
    std::size_t matched_ = 0;
};

} // namespace testing_support
