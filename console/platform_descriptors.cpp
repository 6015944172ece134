// The operating system operations (platform.h) that POSIX systems and WASI (WebAssembly) do the
// same way, through descriptors 0 and 1 and the same C library calls: reads, writes, the wait for
// a descriptor that someone else made non-blocking, and whether a terminal is there. What differs
// is in platform_posix.cpp (with pause_posix.cpp) and platform_wasi.cpp.
#include "platform.h"

#include <cerrno>
#ifndef __wasi__
#include <csignal>
#endif

#include <poll.h>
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

#ifndef __wasi__
// A reader that has gone away makes a write fail with EPIPE, which ends the program with exit
// status 0 like any other failed write, rather than killing it by SIGPIPE: a disposition, set
// before main, not a handler. Here, beside the write, so that every program that writes links it.
// (WASI has no signals.)
[[maybe_unused]] const bool broken_pipe_ignored = (std::signal(SIGPIPE, SIG_IGN), true);
#endif

// "Try again" has two names in POSIX, which may or may not be one number.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

} // namespace

std::size_t read_input(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t got = ::read(0, buffer, capacity);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (would_block(errno))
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
        } else if (would_block(errno)) {
            wait_ready(1, POLLOUT);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// On WASI, a character device that cannot seek: the page's terminal says so of itself, a pipe
// does not.
bool input_is_terminal() { return isatty(0) != 0; }

// The pause waits only for a user who sees the terminal and types at it.
bool pause_has_someone_to_wait_for() { return isatty(0) != 0 && isatty(1) != 0; }

} // namespace console::platform
