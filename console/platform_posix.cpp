// The console layer's operating system operations (platform.h) on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console::platform
{

namespace
{

// Waits until the descriptor is ready, for a descriptor that someone else made non-blocking;
// without this a read or write that says "try again" would spin.
void wait_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// A reader that has gone away makes a write fail with EPIPE, which ends the program with exit
// status 0 like any other failed write, rather than killing it by SIGPIPE: a disposition, set
// before main, not a handler.
[[maybe_unused]] const bool broken_pipe_ignored = (std::signal(SIGPIPE, SIG_IGN), true);

} // namespace

std::size_t read_input(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t got = ::read(0, buffer, capacity);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_ready(0, POLLIN);
        else if (errno != EINTR)
            return 0;
    }
}

bool write_output(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t put = ::write(1, bytes, length);
        if (put >= 0) {
            bytes += put;
            length -= static_cast<std::size_t>(put);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_ready(1, POLLOUT);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool input_is_terminal() { return isatty(0) != 0; }

// Input has arrived, or its end (or an error) would be reported.
bool input_waiting()
{
    pollfd ready{0, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void drop_terminal_input() { tcflush(0, TCIFLUSH); }

// The stand-in below waits only for a user who sees the terminal and types at it.
bool pause_has_someone_to_wait_for() { return isatty(0) != 0 && isatty(1) != 0; }

namespace
{

// The terminal's modes while the pause has changed them, for the signal handlers below.
termios modes_before_pause;

// A signal from outside (a hang-up, kill) during the pause ends the program as the signal says,
// but with the terminal put back first: the pause turned its echo off.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction actions_before_pause[std::size(ending_signals)];

extern "C" void restore_terminal_and_end(int signal_number)
{
    tcsetattr(0, TCSANOW, &modes_before_pause);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered with its default action once this handler returns
}

void catch_ending_signals()
{
    struct sigaction action {
    };
    action.sa_handler = restore_terminal_and_end;
    sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], nullptr, &actions_before_pause[i]);
        if (actions_before_pause[i].sa_handler != SIG_IGN) // nohup's SIGHUP stays ignored
            sigaction(ending_signals[i], &action, nullptr);
    }
}

void release_ending_signals()
{
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        sigaction(ending_signals[i], &actions_before_pause[i], nullptr);
}

} // namespace

// POSIX has no PAUSE command: write the prompt Windows writes and wait for one key press. The
// terminal goes into non-canonical mode without echo, signal keys, flow control or literal-next,
// so that any key at all, Ctrl-C included, ends the wait; then it is put back as it was, and the
// rest of a key's escape sequence is dropped with it. The terminal is set before the prompt is
// written: a key pressed as soon as the prompt is seen must find it set.
void wait_for_key()
{
    if (tcgetattr(0, &modes_before_pause) != 0)
        return;
    termios raw = modes_before_pause;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    catch_ending_signals();
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
#ifdef CONSOLE_PAUSE_TEST_DELAY_US
        // A test build: a slow machine between the two steps, so that a key pressed in the gap is
        // seen to find the terminal set.
        usleep(CONSOLE_PAUSE_TEST_DELAY_US);
#endif
        constexpr char prompt[] = "Premere un tasto per continuare . . . ";
        // Nobody sees a prompt that cannot be written: nobody to wait for.
        if (write_output(prompt, sizeof prompt - 1)) {
            char key = 0;
            while (::read(0, &key, 1) < 0 && errno == EINTR) {
            }
        }
        tcsetattr(0, TCSAFLUSH, &modes_before_pause);
    }
    release_ending_signals();
    (void)write_output("\n", 1);
}

} // namespace console::platform
