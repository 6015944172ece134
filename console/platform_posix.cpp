// The console layer's operating system operations (platform.h) on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <cstring>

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

// POSIX has no PAUSE command: write the prompt Windows writes and wait for one key press. The
// terminal goes into non-canonical mode without echo, signal keys, flow control or literal-next,
// so that any key at all, Ctrl-C included, ends the wait; then it is put back as it was, and the
// rest of a key's escape sequence is dropped with it.
void wait_for_key()
{
    termios saved{};
    if (tcgetattr(0, &saved) != 0)
        return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    constexpr char prompt[] = "Premere un tasto per continuare . . . ";
    if (!write_output(prompt, sizeof prompt - 1))
        return; // nobody sees the prompt: nobody to wait for
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
        char key = 0;
        while (::read(0, &key, 1) < 0 && errno == EINTR) {
        }
        tcsetattr(0, TCSAFLUSH, &saved);
    }
    (void)write_output("\n", 1);
}

} // namespace console::platform
