#include "console.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX // libstdc++ of MinGW defines it already
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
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

// Descriptors 0 and 1 of the C runtime, in the text mode it opens them in: a CRLF that comes in is
// read as LF and an LF that goes out is written as CRLF. Text mode also reads Ctrl-Z (0x1A) as the
// end of input, from a console (where Ctrl-Z and Enter is how a user ends it), a pipe or a file.
std::size_t read_input(char* buffer, std::size_t capacity)
{
    const unsigned most = capacity < (1u << 30) ? static_cast<unsigned>(capacity) : 1u << 30;
    const int got = _read(0, buffer, most);
    return got > 0 ? static_cast<std::size_t>(got) : 0; // a read error ends the input too
}

bool write_output(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const unsigned most = length < (1u << 30) ? static_cast<unsigned>(length) : 1u << 30;
        // The count is of our bytes, without the CRs that text mode adds; never past our end.
        const int put = _write(1, bytes, most);
        if (put <= 0)
            return false;
        auto done = static_cast<std::size_t>(put);
        if (done > length)
            done = length;
        bytes += done;
        length -= done;
    }
    return true;
}

HANDLE input_handle() { return reinterpret_cast<HANDLE>(_get_osfhandle(0)); }

// A console, not merely a character device: _isatty would say yes to NUL or a serial port too.
bool input_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(input_handle(), &mode) != 0;
}

void drop_terminal_input() { FlushConsoleInputBuffer(input_handle()); }

// PAUSE is the command processor's: its text, in the user's language, and its wait for a key. It
// runs whatever standard input is, as it does for any Windows program that asks for it; from a
// pipe or a file it takes its key from there, or returns at the end of the input.
bool pause_has_someone_to_wait_for() { return true; }

// The command is fixed: nothing that was typed reaches the command line.
void wait_for_key() { (void)std::system("PAUSE"); }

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

bool input_is_terminal() { return isatty(0) != 0; }

void drop_terminal_input() { tcflush(0, TCIFLUSH); }

// The stand-in below waits only for a user who sees the terminal and types at it.
bool pause_has_someone_to_wait_for() { return isatty(0) != 0 && isatty(1) != 0; }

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

struct Output {
    char bytes[1 << 16];
    std::size_t length = 0;
    ~Output();
};
Output output;

[[noreturn]] void end_program()
{
    // Written out here rather than by the destructor, which _Exit does not run.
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

Output::~Output() { flush(); }

// ---- Standard input -------------------------------------------------------------------------

std::size_t fill_from_stdin(void*, char* buffer, std::size_t capacity)
{
    flush(); // the program is about to wait: what it said must be visible first
    return read_input(buffer, capacity);
}

char input_bytes[1 << 16];
Reader input(fill_from_stdin, nullptr, input_bytes, sizeof input_bytes);

bool stdin_is_terminal()
{
    static const bool terminal = input_is_terminal();
    return terminal;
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

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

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

void write(std::int64_t number) { write(decimal(Total(number)).view()); }
void write(const Total& total) { write(decimal(total).view()); }

Decimal decimal(const Total& total)
{
    const bool negative = total.high_ >> 63 != 0;
    std::uint64_t high = total.high_;
    std::uint64_t low = total.low_;
    if (negative) { // two's complement negation across both words: -x is ~x + 1
        const bool carry = low == 0;
        low = ~low + 1;
        high = ~high + (carry ? 1 : 0);
    }
    // Divide the magnitude by 10^9 over four 32-bit limbs, most significant first, and collect
    // the remainders: nine digits each, the last (most significant) without leading zeros.
    std::uint32_t limbs[4] = {
        static_cast<std::uint32_t>(high >> 32), static_cast<std::uint32_t>(high),
        static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
    Decimal result{};
    result.start = sizeof result.text;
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
            result.text[--result.start] = static_cast<char>('0' + remainder % 10);
            remainder /= 10;
        }
    }
    if (negative)
        result.text[--result.start] = '-';
    return result;
}

std::int32_t ask(std::string_view prompt) { return ask(prompt, false); }
std::int32_t ask_fresh(std::string_view prompt) { return ask(prompt, true); }

void pause()
{
    flush();
    if (!pause_has_someone_to_wait_for())
        return;
    // The key that ends the pause is one pressed after the result is on screen, not one typed
    // ahead of it.
    if (stdin_is_terminal()) {
        input.drop_buffered();
        drop_terminal_input();
    }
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
