// At scale: ten million values piped through the sequence readers give the exact sum, in memory
// that does not grow with their count; a line of 100 MB costs no more memory than a short one;
// and the largest series gives its exact sums. Seconds each, so these run as the heavy set
// (ctest --preset heavy), not in the quick default run.
#include "messages.h"
#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace
{

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using testing_support::run;
using namespace std::chrono_literals;

constexpr std::size_t few = 10;
constexpr std::size_t ten_million = 10'000'000;

// What one run held at most beyond what a run of a few values held: the buffers and the stack,
// never anything that grows with the input. Storing the values, or a line, would take tens of
// megabytes here.
constexpr long memory_slack_kb = 1024;

// Values, one a line, none of them 0, most near the top of the range so that the sum passes 2^53
// (where a sum kept in floating point would lose units), a tenth at the bottom of the range.
struct Values {
    std::string lines;
    std::int64_t sum = 0;
};

Values values(std::size_t count)
{
    Values values;
    values.lines.reserve(count * 12);
    char number[16];
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value =
            i % 10 == 9 ? INT32_MIN : INT32_MAX - static_cast<std::int32_t>(i % 1000);
        values.sum += value;
        char* const end = std::to_chars(number, number + sizeof number, value).ptr;
        values.lines.append(number, end);
        values.lines += '\n';
    }
    return values;
}

// Whether out is `count` times `prompt` and then `rest`, without building the expected text.
bool prompts_then(std::string_view out, std::string_view prompt, std::size_t count,
                  std::string_view rest)
{
    if (out.size() != count * prompt.size() + rest.size())
        return false;
    for (std::size_t i = 0; i < count; ++i, out.remove_prefix(prompt.size()))
        if (!out.starts_with(prompt))
            return false;
    return out == rest;
}

std::string_view last_of(std::string_view text)
{
    return text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
}

// A run, and the largest resident set the program had in it, in kilobytes. GNU time measures
// it: a child's own count (wait4's ru_maxrss) starts from the size of the process that started it,
// which here is this test with 100 MB of input in hand; GNU time starts the program from a process
// of its own, a small one.
struct Measured {
    Outcome outcome;
    long peak_kb = 0;
};

Measured run_measured(const char* program, const std::string& input)
{
    const std::string report = (std::filesystem::temp_directory_path() /
                                ("scale_test." + std::to_string(getpid()) + ".peak"))
                                   .string();
    std::vector<std::string> command = Programs::current().command(program);
    command.insert(command.begin(), {GNU_TIME, "--format=%M", "--output=" + report});
    // Ten million prompts are some 400 MB of output: more than the usual bound, still a bound.
    Measured measured{run(command, input, 300s, std::size_t{1} << 30)};
    std::ifstream(report) >> measured.peak_kb;
    std::filesystem::remove(report);
    return measured;
}

// somma_successione: a size, then the values. Gives the peak memory of the run.
long sum_of_values(std::size_t count)
{
    const Values given = values(count);
    const auto [outcome, peak_kb] =
        run_measured("somma_successione", std::to_string(count) + "\n" + given.lines);
    EXPECT_TRUE(ended_well(outcome));
    const std::string& size_prompt = messages::size_prompt;
    const std::string report = messages::sum_line(std::to_string(given.sum));
    EXPECT_TRUE(outcome.out.starts_with(size_prompt));
    EXPECT_TRUE(prompts_then(std::string_view(outcome.out).substr(size_prompt.size()),
                             messages::value_prompt, count, report))
        << "the output ends with: " << last_of(outcome.out);
    return peak_kb;
}

// fino_a_zero: the values, then the 0. Gives the peak memory of the run.
long sum_up_to_zero(std::size_t count)
{
    const Values given = values(count);
    const auto [outcome, peak_kb] = run_measured("fino_a_zero", given.lines + "0\n");
    EXPECT_TRUE(ended_well(outcome));
    const std::string report = messages::zero_at(std::to_string(count + 1)) +
                               messages::sum_report(std::to_string(given.sum));
    EXPECT_TRUE(prompts_then(outcome.out, messages::next_prompt, count + 1, report))
        << "the output ends with: " << last_of(outcome.out);
    return peak_kb;
}

TEST(Scale, TenMillionValuesSummedExactlyInTheMemoryOfTen)
{
    const long small = sum_of_values(few);
    const long large = sum_of_values(ten_million);
    ASSERT_GT(small, 0) << "GNU time reported no peak memory";
    EXPECT_LE(large, small + memory_slack_kb) << "peak memory grew with the count of values";
}

TEST(Scale, TenMillionValuesBeforeTheZeroInTheMemoryOfTen)
{
    const long small = sum_up_to_zero(few);
    const long large = sum_up_to_zero(ten_million);
    ASSERT_GT(small, 0) << "GNU time reported no peak memory";
    EXPECT_LE(large, small + memory_slack_kb) << "peak memory grew with the count of values";
}

// somma_successione with one value, a bad entry of `length` digits before it. Gives the peak
// memory of the run.
long one_long_line(std::size_t length)
{
    const auto [outcome, peak_kb] =
        run_measured("somma_successione", "1\n" + std::string(length, '9') + "\n5\n");
    EXPECT_TRUE(ended_well(outcome));
    EXPECT_EQ(outcome.out, messages::size_prompt + messages::value_prompt + messages::value_prompt +
                               messages::sum_line("5"));
    return peak_kb;
}

TEST(Scale, ALineOfAHundredMegabytesInTheMemoryOfAShortOne)
{
    const long small = one_long_line(few);
    const long large = one_long_line(100'000'000);
    ASSERT_GT(small, 0) << "GNU time reported no peak memory";
    EXPECT_LE(large, small + memory_slack_kb) << "peak memory grew with the length of the line";
}

// The largest size: 2147483647 passes of each loop, a counter that must step past the largest
// 32-bit value, and sums near 2^61.
TEST(Scale, LargestSeriesSummedExactlyByEveryLoop)
{
    const Outcome outcome = run(Programs::current().command("somma_serie"), "2147483647\n", 300s);
    EXPECT_TRUE(ended_well(outcome));
    const std::string sum = "2305843008139952128";
    EXPECT_EQ(outcome.out, messages::serie_size + messages::serie_sums(sum));
}

} // namespace
