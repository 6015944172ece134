// Long piped runs with entries of every shape, generated from fixed seeds: the programs read them
// in 64 KiB blocks, so entries fall across every block boundary. The expected sum and the count of
// prompts come from the values as they were generated, not from reading the text back.
#include "input.h"
#include "messages.h"
#include "process.h"
#include "values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using testing_support::run;
using testing_support::Values;
using namespace std::chrono_literals;

using messages::next_prompt;
using messages::size_prompt;
using messages::value_prompt;

// Runs somma_successione on the input; its output must be the size prompt, as many value prompts
// as given, and the sum. Compared whole; a mismatch is reported by its sizes and its last line,
// not megabytes.
void expect_sum_dialogue(const std::string& input, std::int64_t prompts, std::int64_t sum,
                         unsigned seed)
{
    const Outcome outcome = run(Programs::current().command("somma_successione"), input, 60s);
    ASSERT_TRUE(ended_well(outcome)) << "seed " << seed;
    const std::string expected = size_prompt +
                                 messages::times(value_prompt, static_cast<std::size_t>(prompts)) +
                                 messages::sum_line(std::to_string(sum));
    const auto last_line = [](const std::string& text) {
        return text.substr(text.rfind(": ", text.size() - 1) + 2);
    };
    EXPECT_EQ(outcome.out.size(), expected.size()) << "seed " << seed;
    EXPECT_EQ(last_line(outcome.out), last_line(expected)) << "seed " << seed;
    EXPECT_TRUE(outcome.out == expected) << "seed " << seed;
}

// somma_successione takes every number on a line; a bad entry costs one more prompt and the rest of
// its line. A number may end at a character that starts the next, bad, entry ("5x").
TEST(LongRun, EveryShapeOfEntryAcrossBlockBoundaries)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Values generate(seed);
        const std::int64_t size = 150'000;
        std::string input = std::to_string(size) + "\n";
        std::int64_t taken = 0;
        std::int64_t prompts = 0;
        std::int64_t sum = 0;
        while (taken < size) {
            if (generate.chance(50))
                input += generate.blanks();
            const std::int64_t entries = generate.between(1, 4);
            for (std::int64_t entry = 0; entry < entries && taken < size; ++entry) {
                if (entry > 0)
                    input += generate.blanks();
                if (generate.chance(3)) {
                    input += generate.bad(); // the rest of the line goes with it
                    ++prompts;
                    break;
                }
                const std::int32_t value = generate.value();
                input += generate.text(value);
                sum += value;
                ++taken;
                ++prompts;
                if (generate.chance(2) && taken < size) {
                    input += "x"; // stuck to the number: a bad entry of its own
                    ++prompts;
                    break;
                }
            }
            if (generate.chance(30))
                input += generate.blanks();
            input += generate.line_break();
        }
        expect_sum_dialogue(input, prompts, sum, seed);
    }
}

// A number ends at the first byte that is not a digit, whichever byte that is: white space is
// skipped after it; any other byte starts a bad entry, which costs one more prompt and the rest of
// its line. Numbers of one to ten bytes, most of them short enough to be scanned in place.
TEST(LongRun, ANumberEndsAtEveryByteThatIsNotADigit)
{
    const unsigned seed = 6;
    Values generate(seed);
    std::string lines;
    std::int64_t taken = 0;
    std::int64_t prompts = 0;
    std::int64_t sum = 0;
    bool bad_before = false;
    for (int round = 0; round < 400; ++round) {
        for (int end = 0; end < 256; ++end) {
            if (end >= '0' && end <= '9')
                continue;
            std::int64_t largest = 9; // of as many digits as picked
            for (std::int64_t digits = generate.between(1, 9); digits > 1; --digits)
                largest = largest * 10 + 9;
            const auto value = static_cast<std::int32_t>(generate.between(-largest, largest));
            lines += generate.text(value);
            lines += static_cast<char>(end);
            lines += "\n";
            sum += value;
            ++taken;
            // The prompt for this value, after the one for the bad entry before it (none follows
            // the last value).
            prompts += bad_before ? 2 : 1;
            bad_before = std::string_view(" \t\n\v\f\r").find(static_cast<char>(end)) ==
                         std::string_view::npos;
        }
    }
    expect_sum_dialogue(std::to_string(taken) + "\n" + lines, prompts, sum, seed);
}

// fino_a_zero takes one number a line: whatever follows it there is dropped, numbers included.
TEST(LongRun, OneEntryALineWhateverFollowsIt)
{
    for (unsigned seed : {4u, 5u}) {
        Values generate(seed);
        std::string input;
        std::int64_t prompts = 0;
        std::int64_t values = 0; // the position of the 0 is one past them; bad entries do not count
        std::int64_t sum = 0;
        for (int line = 0; line < 100'000; ++line) {
            if (generate.chance(30))
                input += generate.blanks();
            ++prompts;
            if (generate.chance(3)) {
                input += generate.bad();
            } else {
                const std::int32_t value = generate.nonzero();
                input += generate.text(value);
                sum += value;
                ++values;
                if (generate.chance(40))
                    input += generate.blanks() + generate.text(generate.value()); // dropped
                else if (generate.chance(5))
                    input += "junk 0"; // dropped, 0 included
            }
            input += generate.line_break();
        }
        input += "0\n";
        const Outcome outcome = run(Programs::current().command("fino_a_zero"), input, 60s);
        ASSERT_TRUE(ended_well(outcome)) << "seed " << seed;
        const std::string prompts_seen =
            messages::times(next_prompt, static_cast<std::size_t>(prompts + 1));
        ASSERT_TRUE(outcome.out.starts_with(prompts_seen)) << "seed " << seed;
        EXPECT_EQ(outcome.out.substr(prompts_seen.size()),
                  messages::zero_at(std::to_string(values + 1)) +
                      messages::sum_report(std::to_string(sum)))
            << "seed " << seed;
    }
}

} // namespace

namespace
{

// From a file, every read fills the program's 64 KiB buffer. Here the first read ends just after
// the "5" of a line "5 0": fino_a_zero must still know, in the next read, that the line was begun,
// and drop its " 0" (taking it would end the sequence one value early).
TEST(FromAFile, ALineBegunAtTheEndOfAReadIsDroppedAfterIt)
{
    using console::input::read_size;
    for (const char* line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
        std::string input;
        std::size_t ones = 0;
        while (input.size() + 2 * std::strlen(line_end) + 2 < read_size - 1) {
            input += std::string("1") + line_end;
            ++ones;
        }
        input.append(read_size - 1 - std::strlen(line_end) - input.size(), ' ');
        input += line_end;
        ASSERT_EQ(input.size(), read_size - 1);
        input += std::string("5 0") + line_end + "4" + line_end + "0" + line_end;

        const Outcome outcome =
            testing_support::run_from_file(Programs::current().command("fino_a_zero"), input);
        ASSERT_TRUE(ended_well(outcome));
        const std::string report = messages::zero_at(std::to_string(ones + 3)) +
                                   messages::sum_report(std::to_string(ones + 9));
        EXPECT_TRUE(outcome.out.ends_with(next_prompt + report))
            << "ends: " << testing_support::printable(outcome.out.substr(outcome.out.size() - 200));
    }
}

} // namespace
