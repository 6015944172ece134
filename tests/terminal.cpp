#include "terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace testing_support
{

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string as_on_terminal(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    return shown;
}

std::vector<std::string> in_shell(std::string_view script, const std::vector<std::string>& command)
{
    std::vector<std::string> shell{"/bin/sh", "-c", std::string(script), "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    return shell;
}

PseudoTerminal::PseudoTerminal(const std::vector<std::string>& command, const ChildSetup& setup,
                               unsigned short columns, unsigned short rows)
{
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    int terminal = -1;
    if (openpty(&keyboard_, &terminal, nullptr, nullptr,
                columns != 0 || rows != 0 ? &size : nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    char path[256] = {};
    ttyname_r(terminal, path, sizeof path);
    std::vector<char*> args = argv_of(command);
    pid_ = fork();
    if (pid_ < 0) {
        close(terminal);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        close(keyboard_);
        if (login_tty(terminal) != 0)
            _exit(126);
        signal(SIGPIPE, SIG_DFL); // as a shell would start it, whatever the test set
        // A file it writes (its standard output redirected by `setup`) ends it past most_written.
        signal(SIGXFSZ, SIG_DFL);
        const rlimit file_size{most_written, most_written};
        setrlimit(RLIMIT_FSIZE, &file_size);
        if (setup)
            setup(path);
        execv(args[0], args.data());
        _exit(127);
    }
    close(terminal);
}

PseudoTerminal::~PseudoTerminal()
{
    // The child leads a session and a process group of its own; whatever it started there (a
    // shell's programs, Wine's processes, which are not children of this one) is killed with it.
    // The child is reaped only after that, so that the group's number cannot have gone to
    // someone else.
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (keyboard_ >= 0)
        close(keyboard_);
}

bool PseudoTerminal::read_some(Clock::time_point deadline, std::chrono::milliseconds most)
{
    if (closed_)
        return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms)
        return false;
    pollfd ready{keyboard_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::min(left, most).count())) <= 0)
        return false;
    const Drained read = drain(keyboard_, output_);
    closed_ = read == Drained::ended;
    if (output_.size() > most_written) {
        // Whatever it goes on writing is not read: the terminal is closed to this side.
        kill(-pid_, SIGKILL);
        too_much_ = closed_ = true;
        return false;
    }
    return read == Drained::some;
}

bool PseudoTerminal::expect(std::string_view text, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto found = output_.find(text, matched_);
        if (found != std::string::npos) {
            matched_ = found + text.size();
            return true;
        }
        if (!read_some(deadline))
            return false;
    }
}

std::string PseudoTerminal::rest()
{
    while (read_some(Clock::now() + 200ms)) {
    }
    return output_.substr(matched_);
}

void PseudoTerminal::type(std::string_view keys)
{
    ASSERT_EQ(write(keyboard_, keys.data(), keys.size()), ssize_t(keys.size()));
}

void PseudoTerminal::hang_up()
{
    close(keyboard_);
    keyboard_ = -1;
    closed_ = true;
}

termios PseudoTerminal::modes() const
{
    termios now{};
    tcgetattr(keyboard_, &now);
    return now;
}

void PseudoTerminal::send_signal(int signal_number) const { kill(pid_, signal_number); }

Outcome PseudoTerminal::end(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    Outcome outcome;
    for (;;) {
        siginfo_t end{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &end, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            end.si_pid == pid_) {
            outcome.too_much_output = too_much_;
            outcome.exited = end.si_code == CLD_EXITED;
            if (outcome.exited)
                outcome.exit_status = end.si_status;
            else
                outcome.signal = end.si_status;
            // What the child wrote just before it ended may still wait in the terminal: taken
            // until the terminal closes or stays quiet, so that output() holds all of it.
            while (read_some(Clock::now() + 200ms)) {
            }
            return outcome;
        }
        if (Clock::now() >= deadline) {
            outcome.timed_out = true;
            return outcome;
        }
        if (!read_some(deadline, 10ms))
            usleep(1000);
    }
}

} // namespace testing_support
