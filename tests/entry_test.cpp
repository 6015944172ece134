// The integer entry on its own, fed from bytes in chunks of every size that matters, and the
// decimal text of sums.
#include "console.h"
#include "decimal.h"
#include "entry_fast.h"
#include "entry_trace.h"
#include "input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using console::Entry;

struct Bytes {
    std::string data;
    std::size_t chunk;
    std::size_t at = 0;
    int fills = 0;
};

std::size_t fill_from_bytes(void* context, char* buffer, std::size_t capacity)
{
    auto& bytes = *static_cast<Bytes*>(context);
    ++bytes.fills;
    const std::size_t count = std::min({capacity, bytes.chunk, bytes.data.size() - bytes.at});
    std::memcpy(buffer, bytes.data.data() + bytes.at, count);
    bytes.at += count;
    return count;
}

// Reads entries until the end of input and tells what came: "12 bad -5 end".
std::string entries(const std::string& input, std::size_t chunk, std::size_t capacity)
{
    Bytes bytes{input, chunk};
    std::string buffer(capacity + 1, '\0');
    console::input::Input in(fill_from_bytes, &bytes, buffer.data(), capacity);
    return testing_support::trace_entries(in, 1000);
}

struct Case {
    const char* input;
    const char* read;
};

// clang-format off
const Case cases[] = {
    {"", "end"},
    {"42", "42 end"},
    {"42\n", "42 end"},
    {"  \t\n\v\f\r 7 \n", "7 end"},
    {"+5 -5 -0 +0", "5 -5 0 0 end"},
    {"1 2\n3\n", "1 2 3 end"},
    {"12abc\n4\n", "12 bad 4 end"},            // "abc" stays pending, then is a bad entry
    {"abc def\n4\n", "bad 4 end"},              // a bad entry takes its whole line
    {"x\ny\n", "bad bad end"},
    {"-\n", "bad end"},
    {"- 3\n9\n", "bad 9 end"},                  // the sign must touch its digits
    {"+-3\n1\n", "bad 1 end"},
    {"--3\n1\n", "bad 1 end"},
    {"2147483647 -2147483648", "2147483647 -2147483648 end"},
    {"2147483648\n1", "bad 1 end"},
    {"-2147483649\n1", "bad 1 end"},
    {"4294967296\n1", "bad 1 end"},            // would wrap to 0 in 32 bits
    {"4294967297\n1", "bad 1 end"},            // would wrap to 1
    {"99999999999999999999999999999999 1\n2", "bad 2 end"},
    {"18446744073709551617\n1", "bad 1 end"},  // 2^64 + 1: would wrap to 1 in 64 bits
    {"-18446744073709551621\n1", "bad 1 end"}, // would wrap to -5
    {"000000000000000000000000000000012\n", "12 end"},
    {"-000000000000000000000002147483648\n", "-2147483648 end"},
    {"7\r\n8\r\n", "7 8 end"},
    {"abc", "end"},                             // a bad entry with no line left to ask again from
    {"5\nabc", "5 end"},
    {"0x10\n", "0 bad end"},                    // decimal only: 0, then "x10" is bad
    {"1.5\n2\n", "1 bad 2 end"},
    {"1,5\n", "1 bad end"},
    {"\xff\xfe\n3\n", "bad 3 end"},
    {"\x80" "5\n", "bad end"},
};
// clang-format on

TEST(IntegerEntry, ReadsLikePercentDWhateverTheChunks)
{
    // Chunks and buffers of one byte put every boundary between a sign, a digit and a line break.
    const std::size_t chunks[] = {1, 2, 3, 7, 4096};
    const std::size_t capacities[] = {1, 2, 5, console::input::read_size};
    for (const Case& c : cases)
        for (std::size_t chunk : chunks)
            for (std::size_t capacity : capacities)
                EXPECT_EQ(entries(c.input, chunk, capacity), c.read)
                    << "input \"" << c.input << "\", chunks of " << chunk << ", buffer of "
                    << capacity;
}

// Where the stream stands after one entry, read through a buffer smaller than the entry: the
// byte after a number is the next to read; a bad entry takes its line with it.
struct After {
    const char* input;
    std::size_t buffer_size;
    Entry kind;
    std::int32_t value; // for a number
    int next;           // the byte that peek then gives
    bool at_line_start;
};

const After afters[] = {
    {"-12;\n", 15, Entry::number, -12, ';', false},
    {"7\n8", 1, Entry::number, 7, '\n', false},
    {"12345678901 x\nnext", 3, Entry::bad, 0, 'n', true},
    {"+\n-5", 2, Entry::bad, 0, '-', true},
};

TEST(IntegerEntry, TheStreamStandsJustPastTheEntry)
{
    for (const After& after : afters) {
        SCOPED_TRACE(after.input);
        Bytes bytes{after.input, 4096};
        std::vector<char> buffer(after.buffer_size + 1);
        console::input::Input in(fill_from_bytes, &bytes, buffer.data(), after.buffer_size);
        std::int32_t value = 0;
        ASSERT_EQ(in.read_integer(value), after.kind);
        if (after.kind == Entry::number) {
            EXPECT_EQ(value, after.value);
        }
        EXPECT_EQ(in.peek(), after.next);
        EXPECT_EQ(in.at_line_start(), after.at_line_start);
    }
}

TEST(IntegerEntry, EndOfInputIsFinal)
{
    Bytes bytes{"1", 4096};
    char buffer[8];
    console::input::Input in(fill_from_bytes, &bytes, buffer, sizeof buffer - 1);
    std::int32_t value = 0;
    ASSERT_EQ(in.read_integer(value), Entry::number);
    ASSERT_EQ(in.read_integer(value), Entry::end);
    const int fills = bytes.fills;
    bytes.data += "2\n"; // more bytes after the end are not looked for
    EXPECT_EQ(in.read_integer(value), Entry::end);
    EXPECT_EQ(bytes.fills, fills);
}

TEST(IntegerEntry, ALineOfAnyLengthNeedsNoMoreThanTheBuffer)
{
    Bytes bytes{std::string(1'000'000, '9') + "\n5\n", 4096};
    char buffer[64];
    console::input::Input in(fill_from_bytes, &bytes, buffer, sizeof buffer - 1);
    std::int32_t value = 0;
    EXPECT_EQ(in.read_integer(value), Entry::bad);
    ASSERT_EQ(in.read_integer(value), Entry::number);
    EXPECT_EQ(value, 5);
}

// The fast scan takes the plain entries of a long piped run, on every processor, big-endian ones
// included: a scan that declined them all would still read right, only slower, and no transcript
// would show it.
TEST(FastScan, TakesPlainEntriesInPlace)
{
    struct Plain {
        const char* input;
        std::int32_t value;
        std::size_t taken;
    };
    const Plain plain[] = {
        {"7\n", 7, 1},
        {"  \t-42\n", -42, 6},
        {"+9\n", 9, 2},
        {"1234567\n", 1234567, 7},
        {"-999999\n", -999999, 7},
        {"\n\n305 8\n", 305, 5},
        {"0000012;", 12, 7},
        {"-0\n", 0, 2},
        // Eight, nine and ten digits, and the limits of the range.
        {"12345678\n", 12345678, 8},
        {"-123456789\r\n", -123456789, 10},
        {"1000000000x", 1000000000, 10},
        {"2147483647\n", 2147483647, 10},
        {"-2147483648\n", -2147483647 - 1, 11},
        {"+2147483647 ", 2147483647, 11},
        {"0000000009\n", 9, 10},
        // Every white space byte, and more of it than a word.
        {" \t\n\v\f\r \t\t\t \t 4096\n", 4096, 17},
    };
    for (const Plain& p : plain) {
        // Room behind the entry, as in the input buffer.
        const std::string bytes = std::string(p.input) + "................";
        const char* const end = bytes.data() + bytes.size();
        std::int32_t value = 0;
        const char* after = console::scan_plain_entry(bytes.data(), end, value);
        ASSERT_NE(after, nullptr) << p.input;
        EXPECT_EQ(value, p.value) << p.input;
        EXPECT_EQ(static_cast<std::size_t>(after - bytes.data()), p.taken) << p.input;
    }
}

TEST(FastScan, LeavesEveryOtherEntryUntouched)
{
    // Just past either end of the range, eleven digits (a number the grammar still takes), a sign
    // without digits, a bad byte, and bytes next to white space that are not: 8 (backspace), 14,
    // and 0xA0 (a blank's code with the high bit set).
    const char* const others[] = {"2147483648\n", "-2147483649\n", "9999999999\n", "00000000001\n",
                                  "+\n", "x1\n", "- 1\n", "\b1\n",
                                  "\x0e"
                                  "1\n",
                                  "\xa0"
                                  "1\n",
                                  // The same bytes after a run of white space longer than a word.
                                  "         \b1\n",
                                  " \t\r\n \t\v\f  \x0e"
                                  "1\n",
                                  "\t\t\t\t\t\t\t\t\t\xa0"
                                  "1\n"};
    for (const char* other : others) {
        const std::string bytes = std::string(other) + "................";
        std::int32_t value = 0;
        EXPECT_EQ(console::scan_plain_entry(bytes.data(), bytes.data() + bytes.size(), value),
                  nullptr)
            << other;
    }
    // Too near the end of what was read: its last digit may still be on its way.
    const std::string near_end = "  12345\n.........";
    std::int32_t value = 0;
    EXPECT_EQ(console::scan_plain_entry(near_end.data(), near_end.data() + near_end.size(), value),
              nullptr);
}

TEST(DropLine, TakesUpToTheLineBreakOrTheEnd)
{
    Bytes bytes{"rest of line\nnext", 3};
    char buffer[2];
    console::input::Input in(fill_from_bytes, &bytes, buffer, sizeof buffer - 1);
    EXPECT_TRUE(console::take_line(in));
    EXPECT_EQ(in.peek(), 'n');
    EXPECT_FALSE(console::take_line(in));
    EXPECT_EQ(in.peek(), -1);
}

std::string text_of(const console::Total& total)
{
    return std::string(console::decimal(total).view());
}

TEST(Total, DecimalTextOfEveryMagnitude)
{
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(text_of(0), "0");
    EXPECT_EQ(text_of(7), "7");
    EXPECT_EQ(text_of(-7), "-7");
    EXPECT_EQ(text_of(1000000000), "1000000000");
    EXPECT_EQ(text_of(999999999), "999999999");
    EXPECT_EQ(text_of(-1000000000000000000), "-1000000000000000000");
    EXPECT_EQ(text_of(highest), "9223372036854775807");
    EXPECT_EQ(text_of(lowest), "-9223372036854775808");
}

TEST(Total, StaysExactPastSixtyFourBits)
{
    console::Total total = std::numeric_limits<std::int64_t>::max();
    total += 1;
    EXPECT_EQ(text_of(total), "9223372036854775808");
    total += std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(text_of(total), "9223372039002259455");
    total += -1;
    total += std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(text_of(total), "9223372036854775806");

    console::Total low = std::numeric_limits<std::int64_t>::min();
    low += -1;
    EXPECT_EQ(text_of(low), "-9223372036854775809");
    low += std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(text_of(low), "-9223372039002259457");
    low += 1;
    low += std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(text_of(low), "-9223372036854775809");
}

// Sums past 64 bits, which take billions of entries to reach, given as their two words.
TEST(Total, DecimalTextAtTheWordBoundaries)
{
    struct Words {
        std::uint64_t high;
        std::uint64_t low;
        const char* text;
    };
    const Words words[] = {
        {0x1U, 0x0U, "18446744073709551616"},
        {0x1U, 0x1U, "18446744073709551617"},
        {0x0U, 0xffffffffffffffffU, "18446744073709551615"},
        {0xffffffffffffffffU, 0x0U, "-18446744073709551616"},
        {0xfffffffffffffffeU, 0xffffffffffffffffU, "-18446744073709551617"},
        {0xffffffffffffffffU, 0x1U, "-18446744073709551615"},
        {0x7fffffffffffffffU, 0xffffffffffffffffU, "170141183460469231731687303715884105727"},
        {0x8000000000000000U, 0x0U, "-170141183460469231731687303715884105728"},
        {0x0U, 0x8ac7230489e80000U, "10000000000000000000"},
        {0x4b3b4ca85a86c47aU, 0x98a224000000000U, "100000000000000000000000000000000000000"},
        {0xb4c4b357a5793b85U, 0xf675ddbffffffff9U, "-100000000000000000000000000000000000007"},
        {0x100000000U, 0x75bcd15U, "79228162514264337593667407125"},
    };
    for (const Words& w : words)
        EXPECT_EQ(console::decimal(w.high, w.low).view(), w.text)
            << std::hex << w.high << " " << w.low;
}

TEST(Total, CarriesAcrossZero)
{
    console::Total total = 0;
    total += -1;
    EXPECT_EQ(text_of(total), "-1");
    total += 1;
    EXPECT_EQ(text_of(total), "0");
    total += 1;
    EXPECT_EQ(text_of(total), "1");
}

} // namespace
