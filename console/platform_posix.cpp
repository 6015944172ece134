// The console layer's operating system operations (platform.h) on POSIX systems; the final
// pause, which has the terminal to itself, is in pause_posix.cpp.
#include "platform.h"

#include <cerrno>
#include <csignal>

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

// The pause waits only for a user who sees the terminal and types at it.
bool pause_has_someone_to_wait_for() { return isatty(0) != 0 && isatty(1) != 0; }

} // namespace console::platform
