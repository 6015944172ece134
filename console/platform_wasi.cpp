// The console layer's operating system operations (platform.h) for WebAssembly: WASI preview 1
// for reads and writes, and two operations of the page's terminal, which WASI lacks, imported
// from a module of our own.
#include "platform.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <unistd.h>

namespace console::platform
{

namespace
{

// The terminal's own operations, given by whoever runs the program (the page, or the Node runner,
// where they are never reached from pipes).
extern "C" {
// Forgets what was typed and not yet read, the line being typed included.
[[clang::import_module("terminal"), clang::import_name("drop_typed_ahead")]] void
terminal_drop_typed_ahead();
// Waits for one key press, which is neither echoed nor read by the program.
[[clang::import_module("terminal"), clang::import_name("read_key")]] void terminal_read_key();
}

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
        if (errno == EAGAIN)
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
        } else if (errno == EAGAIN) {
            wait_ready(1, POLLOUT);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A character device that cannot seek: the page's terminal says so of itself, a pipe does not.
bool input_is_terminal() { return isatty(0) != 0; }

// Not every WASI host answers a poll of standard input truly (Node's says a pipe holding input is
// not ready, and fails on a file), so nothing is taken to be waiting: the output is written out
// before every read, which costs a long piped run one write call per read.
bool input_waiting() { return false; }

void drop_terminal_input() { terminal_drop_typed_ahead(); }

bool pause_has_someone_to_wait_for() { return isatty(0) != 0 && isatty(1) != 0; }

// No command processor here either: the prompt that Windows' PAUSE writes, and one key press,
// which the terminal takes in its one-key mode, without echo.
void wait_for_key()
{
    constexpr char prompt[] = "Premere un tasto per continuare . . . ";
    if (write_output(prompt, sizeof prompt - 1))
        terminal_read_key();
    (void)write_output("\n", 1);
}

} // namespace console::platform

// The room in which the page keeps a program's call stack while the program waits for input
// (binaryen's asyncify: the next free address and the end, then the saved frames), exported by its
// address (the build links with --export): an exported function of a WASI program would run the
// constructors and the destructors around each call. Zero-initialised, so it costs nothing in
// the file.
extern "C" {
alignas(16) constinit std::uint8_t suspended_stack[16 * 1024]{};
extern const std::uint32_t suspended_stack_size = sizeof suspended_stack;
}
