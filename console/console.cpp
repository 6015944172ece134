#include "console.h"

#include <bit>
#include <cstdlib>
#include <cstring>

// SSE2 is part of every x86-64 processor. CONSOLE_PORTABLE_SCAN asks for the code that other
// processors run, so that it is tested here too.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(CONSOLE_PORTABLE_SCAN)
#define CONSOLE_SSE2 1
#include <emmintrin.h>
#else
#define CONSOLE_SSE2 0
#endif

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
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace console
{

// ---- The platform: raw reads and writes, terminals, the pause --------------------------------
//
// Each half gives the same seven operations. Reads and writes go straight to descriptors 0 and 1;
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

// Whether a read would return at once. Not known here: the output is written out before every
// read.
bool input_waiting() { return false; }

void drop_terminal_input() { FlushConsoleInputBuffer(input_handle()); }

// Pages are mapped as they are touched; there is no cheap way to map them ahead from the file.
void map_ahead(const void*, std::size_t) {}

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

// Whether a read would return at once: input has arrived, or its end (or an error) would be
// reported.
bool input_waiting()
{
    pollfd ready{0, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void drop_terminal_input() { tcflush(0, TCIFLUSH); }

// Maps the pages of an object in the program's data that are not mapped yet, as reading them would:
// from the program file, with nothing copied or zeroed; a page is copied only when it is first
// written, as it would be anyway. (Linux 5.14 on; on an older system, nothing happens.)
void map_ahead(const void* start, std::size_t size)
{
#ifdef MADV_POPULATE_READ
    const auto page = static_cast<std::uintptr_t>(getpagesize());
    const auto from = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(start) + size;
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#else
    (void)start;
    (void)size;
#endif
}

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

// Both buffers, output and input, are static storage set up before the program starts (constinit).
// On Linux they are kept in the program file's data rather than in zeroed memory, and all their
// pages are mapped at start (map_ahead, below): then a run holds the same memory from its start
// whatever its length, and a limit on memory that a short run passes, a long one passes too.
#ifdef __linux__
#define IN_FILE_DATA [[gnu::section(".data")]]
#else
#define IN_FILE_DATA
#endif

struct Output {
    char bytes[1 << 16]{};
    std::size_t length = 0;
};
IN_FILE_DATA constinit Output output;

// (A text's size is below half the address space: the sum cannot wrap.)
bool has_room(std::string_view text) { return output.length + text.size() <= sizeof output.bytes; }
// Puts text into the buffer, which has room for it.
void append(std::string_view text)
{
    char* const to = output.bytes + output.length;
    const char* const from = text.data();
    const std::size_t size = text.size();
    output.length += size;
    // A prompt is copied here as three blocks of 16 bytes, which overlap for one shorter than 48:
    // a call to the library's memcpy, and its choice of a way by the size, would cost as much as
    // the copy.
    if (size - 16 > 32) {
        std::memcpy(to, from, size);
        return;
    }
    const std::size_t middle = (size - 16) / 2;
    std::memcpy(to, from, 16);
    std::memcpy(to + middle, from + middle, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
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

[[noreturn]] void end_program()
{
    // Written out here rather than by the atexit handler, which _Exit does not run.
    flush();
    std::_Exit(0);
}

// What is still buffered when the program returns from main is written out by an atexit handler
// rather than by a destructor: a destructor is noexcept, and the landing pad that enforces it
// would bring the C++ runtime's exception support into every program.
void flush_at_exit() { flush(); }
[[maybe_unused]] const int flush_at_exit_registered = std::atexit(flush_at_exit);

// ---- The integer entry ----------------------------------------------------------------------
//
// One grammar over any source that has peek() and take(): a Reader, or the program's own
// standard input below.

// Blank, and tab, line feed, vertical tab, form feed, carriage return (9 to 13).
constexpr bool is_space(int c)
{
    return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
}
constexpr bool is_digit(int c) { return static_cast<unsigned>(c - '0') < 10; }

template <class Source> bool take_line(Source& in)
{
    for (int c = in.peek(); c != -1; c = in.peek()) {
        in.take();
        if (c == '\n')
            return true;
    }
    return false;
}

template <class Source> Entry take_integer(Source& in, std::int32_t& value)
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
    // The magnitude may reach 2^31 only for a negative number. Past the limit the digits are still
    // taken, in constant memory: the magnitude stops one above the limit, which marks it too large.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    const bool any_digit = is_digit(c);
    while (is_digit(c)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit)
            magnitude = limit + 1;
        in.take();
        c = in.peek();
    }
    const bool in_range = magnitude <= limit;
    if (!any_digit || !in_range) {
        // A bad entry on the last, unterminated line leaves nothing to ask again from.
        return take_line(in) ? Entry::bad : Entry::end;
    }
    value = negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return Entry::number;
}

// ---- Standard input -------------------------------------------------------------------------

// The program's standard input: the operations of a Reader, over a buffer that this file owns, so
// that the entry found on nearly every line of a long piped run can be scanned in place.
class StandardInput
{
  public:
    int peek()
    {
        if (next_ == end_ && !refill())
            return -1;
        return static_cast<unsigned char>(*next_);
    }
    void take() { ++next_; }
    bool at_line_start() const { return last_taken() == '\n'; }
    void drop_buffered()
    {
        last_ = last_taken();
        next_ = end_;
        taken_from_ = end_;
    }
    Entry read_integer(std::int32_t& value)
    {
        return scan_in_place(value) ? Entry::number : take_integer(*this, value);
    }
    // Takes the next entry if it is a plain one wholly in the buffer; otherwise takes nothing.
    [[gnu::always_inline]] bool scan_in_place(std::int32_t& value);

  private:
    // The byte before next_, unless nothing was taken since the buffer was filled or dropped:
    // then the one remembered from before.
    char last_taken() const { return next_ != taken_from_ ? next_[-1] : last_; }
    bool refill();

    char bytes_[(1 << 16) + 1]{}; // and the byte after the input
    const char* next_ = bytes_;
    const char* end_ = bytes_;
    const char* taken_from_ = bytes_;
    char last_ = '\n';
    bool ended_ = false;
};
IN_FILE_DATA constinit StandardInput input;

[[maybe_unused]] const bool buffers_mapped =
    (map_ahead(&output, sizeof output), map_ahead(&input, sizeof input), true);

bool StandardInput::refill()
{
    if (ended_)
        return false;
    last_ = last_taken();
    // When the program is about to wait, what it said must be visible first. When the input is
    // already there, nobody waits for the output: it keeps filling its buffer, so that a long
    // piped run costs one write call per full buffer.
    if (!input_waiting())
        flush();
    const std::size_t got = read_input(bytes_, sizeof bytes_ - 1);
    bytes_[got] = '\0';
    next_ = bytes_;
    taken_from_ = bytes_;
    end_ = bytes_ + got;
    ended_ = got == 0;
    return !ended_;
}

// What the scan in place needs to know of a byte, in one look: the least length of an entry that
// starts with it (one byte for a digit, two for a sign; more than is ever scanned in place for any
// other byte; 0 for white space, which comes before an entry), and the mask that negates the
// magnitude of an entry that starts with it: all ones for a minus sign.
struct ByteKind {
    unsigned char least_length;
    signed char negate;
};
struct ByteKinds {
    ByteKind of[256];
};
constexpr ByteKinds byte_kinds = [] {
    ByteKinds kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool sign = c == '+' || c == '-';
        kinds.of[c].least_length = is_space(c) ? 0 : is_digit(c) ? 1 : sign ? 2 : 9;
        kinds.of[c].negate = c == '-' ? -1 : 0;
    }
    return kinds;
}();

// The value of `count` digits (1 to 7) from `digits` on, with at least eight bytes there to read:
// the digits moved to the top of a word with zeros below them make an eight-digit number, taken
// as pairs, then fours, then whole, each part kept in its own bytes. On x86-64 this is done in
// the SSE2 unit, beside the integer one that carries the way from each entry to the next: the
// integer unit has that much less to do, and a long piped run is some 4% faster.
[[gnu::always_inline]] inline std::uint32_t digits_value(const char* digits, std::size_t count)
{
#if CONSOLE_SSE2
    __m128i part = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits));
    part = _mm_sll_epi64(part, _mm_cvtsi32_si128(static_cast<int>(64 - 8 * count)));
    part = _mm_subs_epu8(part, _mm_set1_epi8('0'));
    part = _mm_unpacklo_epi8(part, _mm_setzero_si128());
    part = _mm_madd_epi16(part, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1));
    part = _mm_packs_epi32(part, part);
    part = _mm_madd_epi16(part, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    part = _mm_packs_epi32(part, part);
    part = _mm_madd_epi16(part, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(part));
#else
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t number = 0;
    std::memcpy(&number, digits, sizeof number);
    number = (number ^ '0' * ones) << (64 - 8 * count);
    number = number * 10 + (number >> 8);
    number = ((number & 0x000000ff000000ffu) * (100 + (1000000ull << 32)) +
              (number >> 16 & 0x000000ff000000ffu) * (1 + (10000ull << 32))) >>
             32;
    return static_cast<std::uint32_t>(number);
#endif
}

// The entry of nearly every line of a long piped run is white space, then at most seven bytes of
// an optional sign and digits, then a byte that is not a digit, with more of the buffer after it:
// that one is scanned in place, its eight bytes from its first one on taken as one word. Any other
// entry, or one near the end of what has been read so far, is left untouched for the general way.
//
// A long run waits on two things: the way from one entry's place to the next one's (through next_
// in memory, then one load of the word and a few operations on it), and the integer unit's other
// work on each entry, which it does beside the next entry's way. Both are kept short, and the
// digits are converted elsewhere where there is an elsewhere (digits_value).
inline bool StandardInput::scan_in_place(std::int32_t& value)
{
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        // The byte after the input is not white space: the loop stops there at the latest.
        const char* at = next_;
        ByteKind first = byte_kinds.of[static_cast<unsigned char>(*at)];
        while (first.least_length == 0)
            first = byte_kinds.of[static_cast<unsigned char>(*++at)];
        // A sign and a word must fit.
        if (end_ - at < 9)
            return false;
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        // Marks: the high bit of each byte from the second on that is not a digit. Of two sums
        // taken side by side, the first reaches 0x80 in a byte above '9' (up to 0xB9); the
        // second, inverted, marks a byte below '0' or from 0xB0 up. A byte carries into the next
        // only if it is not a digit, and so is marked itself: the lowest mark, the only one used,
        // is exact.
        constexpr std::uint64_t ones = 0x0101010101010101u;
        const std::uint64_t above_nine = word + (0x80 - '9' - 1) * ones;
        const std::uint64_t below_zero = ~(word + (0x80 - '0') * ones);
        const std::uint64_t marks = (above_nine | below_zero) & 0x80 * (ones - 1);
        if (marks == 0)
            return false;
        // The lowest mark is bit 8 * length + 7: the entry is its bytes before the first that is
        // not a digit, one to seven of them. It must be as long as its first byte asks.
        const std::size_t length = static_cast<unsigned>(std::countr_zero(marks)) / 8;
        const std::size_t least = first.least_length;
        if (length < least)
            return false;
        const std::uint32_t number = digits_value(at + (least - 1), length - (least - 1));
        // Negated by arithmetic: a compiler may make "negative ? -m : m" a branch, and where this
        // is inlined it does, mispredicted on every other value of a random sequence.
        const auto negate = static_cast<std::uint32_t>(first.negate);
        value = static_cast<std::int32_t>((number ^ negate) - negate);
        next_ = at + length;
        return true;
    }
}

// Asked once, when first needed. A plain variable, not a function-local static: the guard of a
// local static is a part of the C++ runtime.
signed char stdin_terminal = -1;

bool stdin_is_terminal()
{
    if (stdin_terminal < 0)
        stdin_terminal = input_is_terminal() ? 1 : 0;
    return stdin_terminal != 0;
}

// At a terminal, forgets everything typed so far: what was read and what the terminal holds.
void drop_typed_ahead()
{
    input.drop_buffered();
    drop_terminal_input();
}

void discard_pending_input()
{
    if (stdin_is_terminal()) {
        drop_typed_ahead();
    } else if (!input.at_line_start()) {
        take_line(input);
    }
}

std::int32_t ask(std::string_view prompt, bool fresh)
{
    for (;;) {
        write(prompt);
        if (fresh)
            discard_pending_input();
        std::int32_t value = 0;
        switch (input.read_integer(value)) {
        case Entry::number:
            return value;
        case Entry::bad:
            break;
        case Entry::end:
            end_program();
        }
    }
}

} // namespace

// ---- The interface --------------------------------------------------------------------------

void write(std::string_view text)
{
    while (!has_room(text)) {
        const std::size_t room = sizeof output.bytes - output.length;
        append(text.substr(0, room));
        text.remove_prefix(room);
        flush();
    }
    append(text);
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

std::int32_t ask(std::string_view prompt)
{
    // The usual case of a long piped run, taken first: the prompt fits in the output buffer and
    // the entry is in the input buffer. Nothing can wait between the two, so the prompt may go
    // into the buffer after the entry is taken.
    std::int32_t value = 0;
    if (has_room(prompt) && input.scan_in_place(value)) {
        append(prompt);
        return value;
    }
    return ask(prompt, false);
}
std::int32_t ask_fresh(std::string_view prompt) { return ask(prompt, true); }

void pause()
{
    flush();
    if (!pause_has_someone_to_wait_for())
        return;
    // The key that ends the pause is one pressed after the result is on screen, not one typed
    // ahead of it.
    if (stdin_is_terminal())
        drop_typed_ahead();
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

bool drop_line(Reader& in) { return take_line(in); }

Entry read_integer(Reader& in, std::int32_t& value) { return take_integer(in, value); }

} // namespace console
