// The integer entry against arbitrary bytes, read through the programs' own input class (input.h),
// fast scan, refills and discard included. The first bytes of an input choose how the rest is
// delivered (the input's buffer size, the sizes of the chunks a read returns, whether every read
// is preceded by the input discard of a pipe, and after which entry the rest of the stream is
// compared byte by byte); the rest is the input stream. Every entry read is checked against the
// same bytes read another way: white space by isspace, the number by strtoll over the whole text
// and a range check, a bad entry by the next line break found with memchr.
//
// The same bytes are also read from every place in them the way the programs read their standard
// input, the fast scan first and the grammar where the scan declines, and the answer must be the
// grammar's own: the same kind of entry, value and bytes taken. The scan is met only at its entry
// point, scan_plain_entry, once with each way of its parts there is on this processor (SSE2 and
// portable on x86-64), so that the portable way, which other processors take, is fuzzed here too.
//
// Built two ways: with libFuzzer as entry_fuzz (fuzz/run), and with a plain main that runs the
// inputs kept in fuzz/corpus as a test of every build (entry_corpus).
#include "entry.h"
#include "entry_fast.h"
#include "input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using console::Entry;

[[noreturn]] void fail(const char* what, std::size_t at)
{
    std::fprintf(stderr, "entry_fuzz: %s (at byte %zu of the stream)\n", what, at);
    std::abort();
}

void check(bool holds, const char* what, std::size_t at)
{
    if (!holds)
        fail(what, at);
}

// How the stream is delivered, taken from the input's first bytes (zeros where it is shorter).
struct Plan {
    std::size_t capacity;   // of the input's buffer: 1 to 256 bytes
    std::size_t chunks[4];  // what the source returns at most, in turn: 1 to 256 bytes
    bool discard;           // each read after the input discard of a pipe, as ask_fresh does
    unsigned compare_after; // the rest of the stream is compared after this many entries
    static constexpr std::size_t header = 7;
};

Plan plan_of(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t byte[Plan::header] = {};
    std::memcpy(byte, data, std::min(size, Plan::header));
    return {std::size_t{byte[0]} + 1,
            {std::size_t{byte[3]} + 1, std::size_t{byte[4]} + 1, std::size_t{byte[5]} + 1,
             std::size_t{byte[6]} + 1},
            (byte[1] & 1) != 0,
            byte[2]};
}

// The source behind the input: hands out the stream in the planned chunks and checks that the
// input asks only for its own buffer and never again once the input has ended.
struct Source {
    const std::string& stream;
    const Plan& plan;
    const char* buffer;
    std::size_t at = 0;
    std::size_t turn = 0;
    bool ended = false;
};

std::size_t fill(void* context, char* buffer, std::size_t capacity)
{
    auto& source = *static_cast<Source*>(context);
    check(!source.ended, "asked for more after the end of input", source.at);
    check(buffer == source.buffer && capacity == source.plan.capacity,
          "filled somewhere else than its buffer", source.at);
    const std::size_t chunk = source.plan.chunks[source.turn++ % 4];
    const std::size_t count = std::min({capacity, chunk, source.stream.size() - source.at});
    std::memcpy(buffer, source.stream.data() + source.at, count);
    source.at += count;
    source.ended = count == 0;
    return count;
}

// What reading at `at` must give, found another way.
struct Expected {
    Entry entry;
    std::int32_t value;
    std::size_t next; // where the stream stands afterwards
};

Expected expect_at(const std::string& text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == text.size())
        return {Entry::end, 0, at};
    // text is NUL-terminated, so strtoll stops at a NUL inside it as at any other non-digit.
    const char* start = text.c_str() + at;
    char* stop = nullptr;
    errno = 0;
    const long long number = std::strtoll(start, &stop, 10);
    const bool in_range = errno != ERANGE && number >= std::numeric_limits<std::int32_t>::min() &&
                          number <= std::numeric_limits<std::int32_t>::max();
    if (stop != start && in_range)
        return {Entry::number, static_cast<std::int32_t>(number),
                at + static_cast<std::size_t>(stop - start)};
    const void* line_break = std::memchr(start, '\n', text.size() - at);
    if (line_break == nullptr)
        return {Entry::end, 0, text.size()}; // bad, and no line left to ask again from
    return {Entry::bad, 0,
            static_cast<std::size_t>(static_cast<const char*>(line_break) - text.c_str()) + 1};
}

// Where the input discard of a pipe leaves the stream: past the line already started, if any.
std::size_t discard_at(const std::string& text, std::size_t at)
{
    if (at == 0 || text[at - 1] == '\n')
        return at;
    const void* line_break = std::memchr(text.data() + at, '\n', text.size() - at);
    return line_break == nullptr
               ? text.size()
               : static_cast<std::size_t>(static_cast<const char*>(line_break) - text.data()) + 1;
}

int byte_at(const std::string& text, std::size_t at)
{
    return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
}

// The input must stand exactly at `at`: the bytes that follow are the rest of the stream.
void compare_rest(console::input::Input& in, const std::string& text, std::size_t at)
{
    for (; at < text.size(); ++at) {
        check(in.peek() == byte_at(text, at), "the rest of the stream differs", at);
        in.take();
    }
    check(in.peek() == -1, "bytes after the end of the stream", at);
}

// Bytes in memory as a source for the grammar, which stops at their end.
struct Span {
    const char* next;
    const char* end;
    int peek() const { return next == end ? -1 : static_cast<unsigned char>(*next); }
    void take() { ++next; }
};

struct Answer {
    Entry entry;
    std::int32_t value;
    const char* next;
};

// One entry from `at`, as the programs' standard input reads it, with the fast scan's parts taken
// the way Kernels says.
template <class Kernels> Answer read_as_the_programs_do(const char* at, const char* end)
{
    std::int32_t value = 0;
    if (const char* after = console::scan_plain_entry<Kernels>(at, end, value))
        return {Entry::number, value, after};
    Span rest{at, end};
    const Entry entry = console::take_integer(rest, value);
    return {entry, entry == Entry::number ? value : 0, rest.next};
}

// The fast scan, its parts taken the way Kernels says, must give the grammar's own answer.
template <class Kernels>
void check_scan(const char* at, const char* end, const Answer& grammar, std::size_t where)
{
    const Answer answer = read_as_the_programs_do<Kernels>(at, end);
    check(answer.entry == grammar.entry, "the fast scan gave another kind of entry", where);
    if (grammar.entry == Entry::number)
        check(answer.value == grammar.value, "the fast scan gave another value", where);
    check(answer.next == grammar.next, "the fast scan took other bytes", where);
}

void compare_scans(const std::string& text)
{
    // Followed by a NUL, as the programs' input buffer is: the byte after the input. The vector
    // has exactly that size, so that a scan that reads further is seen.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    const char* const begin = bytes.data();
    const char* const end = begin + text.size();
    for (std::size_t at = 0; at <= text.size(); ++at) {
        Span rest{begin + at, end};
        std::int32_t value = 0;
        const Entry entry = console::take_integer(rest, value);
        const Answer grammar{entry, entry == Entry::number ? value : 0, rest.next};
        // Every way of the scan's parts, not only the one this build takes.
        check_scan<console::fast_scan::Portable>(begin + at, end, grammar, at);
#ifdef CONSOLE_SSE2
        check_scan<console::fast_scan::Sse2>(begin + at, end, grammar, at);
#endif
    }
}

void check_input(const std::string& text, const Plan& plan)
{
    // Exactly its size and the byte after a fill, so that any overrun is seen.
    std::vector<char> buffer(plan.capacity + 1);
    Source source{text, plan, buffer.data()};
    console::input::Input in(fill, &source, buffer.data(), plan.capacity);

    std::size_t at = 0; // how much of the stream has been taken
    // Every entry but the last takes at least one byte, so the count is bounded by the stream.
    for (unsigned entries = 0;; ++entries) {
        check(entries <= text.size(), "more entries than bytes", at);
        if (entries == plan.compare_after) {
            compare_rest(in, text, at);
            return;
        }
        if (plan.discard) {
            in.discard_rest_of_line();
            at = discard_at(text, at);
            check(in.peek() == byte_at(text, at), "the discard stopped elsewhere", at);
        }
        const Expected expected = expect_at(text, at);
        std::int32_t value = 0;
        const Entry entry = in.read_integer(value);
        check(entry == expected.entry, "another kind of entry", at);
        if (entry == Entry::number)
            check(value == expected.value, "another value", at);
        at = expected.next;
        check(in.at_line_start() == (at == 0 || text[at - 1] == '\n'), "another last byte taken",
              at);
        check(in.peek() == byte_at(text, at), "another next byte", at);
        if (entry == Entry::end) {
            check(at == text.size(), "ended before the end of the stream", at);
            check(in.read_integer(value) == Entry::end, "read past the end", at);
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Plan plan = plan_of(data, size);
    const std::size_t skip = std::min(size, Plan::header);
    const std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);
    check_input(text, plan);
    compare_scans(text);
    return 0;
}
