// The programs built for another processor against the same programs built here. Given the same
// input bytes, both must write the same bytes on standard output and on standard error, and end the
// same way. --programs= names the other programs and --launcher= their emulator; a cross build's
// CTest runs this native executable with both (tests/CMakeLists.txt). The reference is the build
// this executable comes from.
#include "input.h"
#include "process.h"
#include "values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using testing_support::same_bytes;
using testing_support::Values;
using namespace std::chrono_literals;

constexpr auto time_limit = 60s;
// What the programs read at a time from a file: inputs are laid out against these edges.
constexpr std::size_t block = console::input::read_size;

const char* const sequence_readers[] = {"somma_successione", "ricerca_zero", "fino_a_zero"};
const char* const readers[] = {"somma_serie", "somma_successione", "ricerca_zero", "fino_a_zero"};

std::vector<std::string> reference_command(std::string_view program)
{
    return {std::string(REFERENCE_PROGRAMS) + "/" + std::string(program)};
}

enum class Feed { file, pipe };

// One input to one program, here and there.
void expect_same(std::string_view program, const std::string& input, Feed feed = Feed::file)
{
    const auto start = [&](const std::vector<std::string>& command) {
        return feed == Feed::file ? testing_support::run_from_file(command, input, time_limit)
                                  : testing_support::run(command, input, time_limit);
    };
    const Outcome here = start(reference_command(program));
    const Outcome there = start(Programs::current().command(program));
    // The reference as every program ends, so that two silent failures are not taken as a match.
    ASSERT_TRUE(ended_well(here)) << program << " here";
    ASSERT_FALSE(here.out.empty()) << program << " here wrote nothing";
    EXPECT_TRUE(there.exited) << program << " there: signal " << there.signal
                              << (there.timed_out ? ", timed out" : "");
    EXPECT_EQ(there.exit_status, here.exit_status) << program;
    // Here is what is expected there.
    EXPECT_TRUE(same_bytes(there.out, here.out)) << program << ": standard output";
    EXPECT_TRUE(same_bytes(there.err, here.err)) << program << ": standard error";
}

// What the program asks for before the values: nothing in fino_a_zero, and nothing in somma_serie,
// whose one entry, the size, is then the entry under test.
std::string size_for(std::string_view program, std::int64_t size)
{
    if (program == "fino_a_zero" || program == "somma_serie")
        return "";
    return std::to_string(size) + "\n";
}

struct Dialogue {
    const char* program;
    std::string input;
};

// clang-format off
const Dialogue dialogues[] = {
    {"somma_serie", "4\n"},
    {"somma_serie", "1\n"},
    {"somma_serie", "0\n-3\n5\n"},
    {"somma_serie", "65535\n"},
    {"somma_serie", "65536\n"},
    {"somma_serie", "100000\n"},
    {"somma_serie", "3 apples\n"},
    {"somma_serie", "+12\r\n"},
    {"somma_serie", ""},
    {"somma_serie", "0\n"},
    {"somma_cicli", ""},
    {"somma_cicli", "7\n"},
    {"somma_successione", "3\n4\n5\n6\n"},
    {"somma_successione", "3\n4 5 6\n"},
    {"somma_successione", "-1\n0\n2\n2147483647\n2147483647\n"},
    {"somma_successione", "2\n-2147483648\n-2147483648\n"},
    {"somma_successione", "4\r\n1\r\n-2\r\n3\r\n-4\r\n"},
    {"somma_successione", "\n\n  \t 2\n\v\f 7\t\n  8  \n"},
    {"somma_successione", "5\n1\n2\n"},
    {"somma_successione", "2\n+0\n-0\n"},
    {"somma_successione", "2\n007\n-0012\n"},
    {"somma_successione", "4\n1234567\n-7654321\n+2345678\n-12345678\n"},
    {"ricerca_zero", "3\n4\n0\n"},
    {"ricerca_zero", "3\n0\n"},
    {"ricerca_zero", "3\n1\n2\n3\n"},
    {"ricerca_zero", "3\n5 0\n6\n0\n"},
    {"ricerca_zero", "2\n2147483647\n2147483647\n"},
    {"ricerca_zero", "-4\n0\n2\n-2147483648\n-1\n"},
    {"ricerca_zero", "4\r\n9\r\n8\r\n0\r\n"},
    {"ricerca_zero", "3\n7\n"},
    {"fino_a_zero", "0\n"},
    {"fino_a_zero", "5\n-3\n0\n"},
    {"fino_a_zero", "5 0\n6 7\n0\n"},
    {"fino_a_zero", "2147483647\n2147483647\n2147483647\n0\n"},
    {"fino_a_zero", "-2147483648\n-2147483648\n0\n"},
    {"fino_a_zero", "1\r\n2\r\n0\r\n"},
    {"fino_a_zero", "4\n5\n"},
};
// clang-format on

TEST(Differential, Dialogues)
{
    for (const Dialogue& dialogue : dialogues) {
        SCOPED_TRACE(dialogue.input);
        expect_same(dialogue.program, dialogue.input, Feed::file);
        expect_same(dialogue.program, dialogue.input, Feed::pipe);
    }
}

// Entries that are no number, numbers out of range, and bytes that no number starts with.
const std::string bad_entries[] = {"abc",
                                   "-",
                                   "+",
                                   "- 5",
                                   "+-1",
                                   "--0",
                                   "2147483648",
                                   "-2147483649",
                                   "4294967296",
                                   "99999999999",
                                   "12345678901234567890",
                                   "#1",
                                   "\0012", // byte 1, then the digit 2
                                   std::string("\0 3", 3),
                                   "\x1a",
                                   "0x10",
                                   "1e5",
                                   "\xd9\xa1", // a digit of another script
                                   "\xff\xfe",
                                   " \t\v\f\r"};

// The bad entries, each followed by a good one, in one dialogue; then each at the end of the input.
TEST(Differential, BadEntries)
{
    for (const char* program : sequence_readers) {
        std::string input =
            size_for(program, 2 * static_cast<std::int64_t>(std::size(bad_entries)));
        for (const std::string& bad : bad_entries)
            input += bad + "\n6\n";
        expect_same(program, input + "0\n");
    }
    for (const std::string& bad : bad_entries) {
        SCOPED_TRACE(bad);
        expect_same("somma_serie", bad + "\n6\n");
        for (const char* program : readers)
            expect_same(program, size_for(program, 3) + bad);
    }
}

// Entries placed across the edges of the program's reads: each one starts a few bytes before an
// edge, at every offset from the edge to past its end, so that its sign, its digits, the byte
// after it and the line break fall on either side. Before each, a long filler: blanks, or a bad
// line that is dropped across the edge too.
std::string across_edges(std::string_view start, std::int64_t size)
{
    const std::string entries[] = {"7",
                                   "-7",
                                   "+7",
                                   "123456789",
                                   "2147483647",
                                   "-2147483648",
                                   "2147483648",
                                   "99999999999999999999",
                                   "12 34",
                                   "5\r\n",
                                   "abc",
                                   "- 5",
                                   "00000000000000000042",
                                   "-12345678x"};
    std::string input(start);
    int kind = 0;
    for (const std::string& entry : entries) {
        for (std::size_t before = 0; before <= entry.size() + 1; ++before) {
            // The first edge far enough ahead for the line break that ends the filler.
            const std::size_t edge = (input.size() + before + block) / block * block;
            const std::size_t filler = edge - before - input.size() - 1;
            switch (kind++ % 3) {
            case 0: // blank lines and blanks
                for (std::size_t i = 0; i < filler; ++i)
                    input += i % 61 == 60 ? '\n' : ' ';
                break;
            case 1: // one long bad line
                input += std::string(filler, 'x');
                break;
            default: // one long line of digits, a number far out of range
                input += std::string(filler, '9');
                break;
            }
            input += '\n';
            input += entry;
            input += '\n';
        }
    }
    // The values left to read, so that every program gets to its report.
    for (std::int64_t i = 0; i < size; ++i)
        input += "1\n";
    return input + "0\n";
}

TEST(Differential, LongLinesAcrossBufferEdges)
{
    for (const char* program : sequence_readers) {
        constexpr std::int64_t size = 400; // more than the entries above hold
        const std::string input = across_edges(size_for(program, size), size);
        expect_same(program, input);
    }
    // The size itself across an edge, after blanks and after a long bad line.
    for (const std::string& filler : {std::string(block - 2, ' '), std::string(block - 3, '-')}) {
        expect_same("somma_serie", filler + "\n12\n");
        expect_same("somma_successione", filler + "\n2\n3\n4\n");
    }
}

// What follows a value: blanks or a line end, or with one value a line a line end alone, blank
// lines and trailing blanks among them.
std::string separator(Values& values, bool one_per_line)
{
    static const char* const within[] = {" ", "\t", "  "};
    static const char* const lines[] = {"\n", "\n", "\n", "\r\n", "\n\n", " \n", "\t\r\n"};
    if (!one_per_line && values.chance(33))
        return values.pick(within);
    return values.pick(lines);
}

TEST(Differential, HundredThousandValues)
{
    constexpr int count = 100'000;
    Values values(20240601);
    std::string sums = std::to_string(count) + "\n";
    std::string searched = sums, found = sums, until_zero;
    for (int i = 0; i < count; ++i) {
        sums += values.text(values.value()) + separator(values, false);
        const std::string line = values.text(values.nonzero()) + separator(values, true);
        searched += line;
        found += i == count - 2 ? "0\n" : line;
        until_zero += line;
    }
    expect_same("somma_successione", sums);
    expect_same("ricerca_zero", searched); // no 0 in the sequence
    expect_same("ricerca_zero", found);    // a 0 one before the last
    expect_same("fino_a_zero", until_zero + "0\n");
    expect_same("fino_a_zero", until_zero); // the input ends before a 0
}

// Every byte right before a number, right after it, and on both sides, with numbers of every
// length from one digit to ten, without a sign and with either, and one past the range.
// somma_serie reads its size through the same entry as somma_successione.
TEST(Differential, EveryByteBeforeAndAfterDigits)
{
    std::vector<std::string> numbers = {"2147483647", "-2147483648", "2147483648"};
    for (std::size_t length = 1; length <= 10; ++length) {
        const std::string digits = std::string("9081726354").substr(0, length);
        numbers.insert(numbers.end(), {digits, "-" + digits, "+" + digits});
    }
    std::string lines;
    std::int64_t count = 0;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        for (const std::string& number : numbers) {
            lines += byte + number + "\n";
            lines += number + byte + "\n";
            lines += byte + number + byte + "\n";
            count += 3;
        }
    }
    for (const char* program : sequence_readers) {
        // Enough values to read every line, and each line's two values at most; then a 0.
        std::string input = size_for(program, 2 * count) + lines;
        for (std::int64_t i = 0; i < 2 * count; ++i)
            input += "1\n";
        expect_same(program, input + "0\n");
    }
}

} // namespace
