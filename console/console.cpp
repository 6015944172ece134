#include "console.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace console
{

// ---- The platform: raw reads and writes, terminals, the pause --------------------------------
//
// Each half gives the same six operations. Reads and writes go straight to descriptors 0 and 1;
// the buffering is ours, so that nothing is flushed behind our back and nothing stays unflushed.

namespace
{

#ifdef _WIN32

// The C runtime's descriptors are in text mode: CRLF comes in as LF and LF goes out as CRLF.
std::size_t read_input(char* buffer, std::size_t capacity)
{
    const int got = _read(0, buffer, static_cast<unsigned>(capacity));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool write_output(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const int put = _write(1, bytes, static_cast<unsigned>(length));
        if (put <= 0)
            return false;
        bytes += put;
        length -= static_cast<std::size_t>(put);
    }
    return true;
}

bool input_is_terminal()
{
    return _isatty(0) != 0;
}

// Whether a read would return at once. Not known here: the output is written out before every
// read.
bool input_waiting()
{
    return false;
}
bool output_is_terminal()
{
    return _isatty(1) != 0;
}

void drop_terminal_input()
{
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

// The console's own PAUSE: its text, its key handling. The command is fixed; nothing reaches it.
void wait_for_key()
{
    (void)std::system("PAUSE");
}

#else

// Waits until the descriptor is ready, for a descriptor that someone else made non-blocking;
// without this a read or write that says "try again" would spin.
void wait_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

std::size_t read_input(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t got = ::read(0, buffer, capacity);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_ready(0, POLLIN);
        else if (errno != EINTR)
            return 0; // a read error ends the input like the end of a file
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

bool input_is_terminal()
{
    return isatty(0) != 0;
}

// Whether a read would return at once: input has arrived, or its end (or an error) would be
// reported.
bool input_waiting()
{
    pollfd ready{0, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}
bool output_is_terminal()
{
    return isatty(1) != 0;
}

void drop_terminal_input()
{
    tcflush(0, TCIFLUSH);
}

// POSIX has no PAUSE command: write the prompt Windows writes and wait for one key press. The
// terminal goes into non-canonical mode without echo, signal keys, flow control or literal-next,
// so that any key at all, Ctrl-C included, ends the wait; then it is put back as it was, and the
// rest of a key's escape sequence is dropped with it.
void flush();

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

    console::write("Premere un tasto per continuare . . . ");
    flush();
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
        char key;
        while (::read(0, &key, 1) < 0 && errno == EINTR) {
        }
        tcsetattr(0, TCSAFLUSH, &saved);
    }
    console::write("\n");
}

#endif

// ---- Buffered output ------------------------------------------------------------------------

// Both buffers are in zeroed static storage, set up before the program starts, at no cost to it.
struct Output {
    char bytes[1 << 16]{};
    std::size_t length = 0;
};
constinit Output output;

[[noreturn]] void end_program()
{
    // Written out here rather than by the atexit handler, which _Exit does not run.
    if (output.length > 0)
        write_output(output.bytes, output.length);
    std::_Exit(0);
}

void flush()
{
    if (output.length == 0)
        return;
    const std::size_t length = output.length;
    output.length = 0;
    // Nobody can follow a dialogue whose output is gone: end the program rather than go on blind.
    if (!write_output(output.bytes, length))
        std::_Exit(0);
}

// What is still buffered when the program returns from main is written out by an atexit handler
// rather than by a destructor: a destructor is noexcept, and the landing pad that enforces it
// would bring the C++ runtime's exception support into every program.
void flush_at_exit()
{
    flush();
}
[[maybe_unused]] const int flush_at_exit_registered = std::atexit(flush_at_exit);

// ---- Standard input -------------------------------------------------------------------------

std::size_t fill_from_stdin(void*, char* buffer, std::size_t capacity)
{
    // When the program is about to wait, what it said must be visible first. When the input is
    // already there, nobody waits for the output: it keeps filling its buffer, so that a long
    // piped run costs one write call per full buffer.
    if (!input_waiting())
        flush();
    return read_input(buffer, capacity);
}

char input_bytes[1 << 16];
constinit Reader input(fill_from_stdin, nullptr, input_bytes, sizeof input_bytes);

// Asked once, when first needed. A plain variable, not a function-local static: the guard of a
// local static is a part of the C++ runtime.
signed char stdin_terminal = -1;

bool stdin_is_terminal()
{
    if (stdin_terminal < 0)
        stdin_terminal = input_is_terminal() ? 1 : 0;
    return stdin_terminal != 0;
}

void discard_pending_input()
{
    if (stdin_is_terminal()) {
        input.drop_buffered();
        drop_terminal_input();
    } else if (!input.at_line_start()) {
        drop_line(input);
    }
}

std::int32_t ask(std::string_view prompt, bool fresh)
{
    for (;;) {
        write(prompt);
        if (fresh)
            discard_pending_input();
        std::int32_t value = 0;
        switch (read_integer(input, value)) {
        case Entry::number:
            return value;
        case Entry::bad:
            break;
        case Entry::end:
            end_program();
        }
    }
}

// Writes a 128-bit magnitude, given as two words, in decimal.
void write_magnitude(bool negative, std::uint64_t high, std::uint64_t low)
{
    // Divide by 10^9 over four 32-bit limbs, most significant first, collecting 9 digits a time.
    std::uint32_t limbs[4] = {
        static_cast<std::uint32_t>(high >> 32), static_cast<std::uint32_t>(high),
        static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
    char text[41];
    std::size_t start = sizeof text;
    bool more = true;
    while (more) {
        std::uint64_t remainder = 0;
        more = false;
        for (auto& limb : limbs) {
            const std::uint64_t current = remainder << 32 | limb;
            limb = static_cast<std::uint32_t>(current / 1000000000);
            remainder = current % 1000000000;
            more = more || limb != 0;
        }
        for (int digit = 0; digit < 9 && (more || remainder != 0 || digit == 0); ++digit) {
            text[--start] = static_cast<char>('0' + remainder % 10);
            remainder /= 10;
        }
    }
    if (negative)
        text[--start] = '-';
    write(std::string_view(text + start, sizeof text - start));
}

bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// ---- The interface --------------------------------------------------------------------------

void write(std::string_view text)
{
    while (text.size() > sizeof output.bytes - output.length) {
        const std::size_t room = sizeof output.bytes - output.length;
        std::memcpy(output.bytes + output.length, text.data(), room);
        output.length += room;
        text.remove_prefix(room);
        flush();
    }
    std::memcpy(output.bytes + output.length, text.data(), text.size());
    output.length += text.size();
}

void write(std::int64_t number)
{
    const auto bits = static_cast<std::uint64_t>(number);
    write_magnitude(number < 0, 0, number < 0 ? 0 - bits : bits);
}

void write(const Total& total)
{
    const bool negative = total.high_ >> 63 != 0;
    std::uint64_t high = total.high_;
    std::uint64_t low = total.low_;
    if (negative) { // two's complement negation across both words
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
    }
    write_magnitude(negative, high, low);
}

std::int32_t ask(std::string_view prompt)
{
    return ask(prompt, false);
}
std::int32_t ask_fresh(std::string_view prompt)
{
    return ask(prompt, true);
}

void pause()
{
    flush();
    if (!stdin_is_terminal() || !output_is_terminal())
        return;
    input.drop_buffered();
    drop_terminal_input();
    wait_for_key();
    flush();
}

bool Reader::refill()
{
    if (ended_)
        return false;
    next_ = 0;
    end_ = fill_(context_, buffer_, capacity_);
    ended_ = end_ == 0;
    return !ended_;
}

bool drop_line(Reader& in)
{
    for (int c = in.peek(); c != -1; c = in.peek()) {
        in.take();
        if (c == '\n')
            return true;
    }
    return false;
}

Entry read_integer(Reader& in, std::int32_t& value)
{
    int c = in.peek();
    while (is_space(c)) {
        in.take();
        c = in.peek();
    }
    if (c == -1)
        return Entry::end;

    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        in.take();
        c = in.peek();
    }
    // The magnitude may reach 2^31 only for a negative number; past the limit the digits are
    // still taken, in constant memory, but no longer counted.
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    std::uint32_t magnitude = 0;
    bool in_range = true;
    bool any_digit = false;
    while (is_digit(c)) {
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (magnitude > (limit - digit) / 10)
            in_range = false;
        else if (in_range)
            magnitude = magnitude * 10 + digit;
        any_digit = true;
        in.take();
        c = in.peek();
    }
    if (!any_digit || !in_range) {
        // A bad entry on the last, unterminated line leaves nothing to ask again from.
        return drop_line(in) ? Entry::bad : Entry::end;
    }
    value = negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return Entry::number;
}

} // namespace console
