// Long piped runs with entries of every shape, generated from fixed seeds: the programs read them
// in 64 KiB blocks, so entries fall across every block boundary. The expected sum and the count of
// prompts come from the values as they were generated, not from reading the text back.
#include "messages.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace
{

using testing_support::Outcome;
using testing_support::Programs;
using testing_support::run;
using namespace std::chrono_literals;

using messages::next_prompt;
using messages::size_prompt;
using messages::value_prompt;

std::string repeated(const std::string& text, std::int64_t count)
{
    std::string all;
    all.reserve(text.size() * static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        all += text;
    return all;
}

class Generator
{
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    bool chance(int percent) { return pick(0, 99) < percent; }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A value of any magnitude, the ends of the range included, with as many digits as it takes.
    std::int32_t value()
    {
        switch (pick(0, 5)) {
        case 0:
            return pick(-9, 9);
        case 1:
            return pick(-9999999, 9999999); // up to seven digits
        case 2:
            return pick(-99999999, 99999999); // eight
        case 3:
            return std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random_);
        case 4:
            return pick(0, 1) != 0 ? INT32_MAX : INT32_MIN;
        default:
            return pick(-999999999, 999999999); // nine
        }
    }

    // Its text: an optional plus sign before a non-negative value, and leading zeros at times.
    std::string text(std::int32_t value)
    {
        std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
        if (chance(10))
            digits.insert(0, static_cast<std::size_t>(pick(1, 12)), '0');
        if (value < 0)
            return "-" + digits;
        return chance(10) ? "+" + digits : digits;
    }

    std::string blanks()
    {
        static const char* const kinds[] = {" ", "  ", "\t", " \t ", "\r", "\v", "\f"};
        return kinds[pick(0, 6)];
    }

    // An entry that is not a number, or a number out of range.
    std::string bad()
    {
        static const char* const kinds[] = {"x",
                                            "-",
                                            "+",
                                            "- 4",
                                            "+-1",
                                            "2147483648",
                                            "-2147483649",
                                            "99999999999",
                                            "#1",
                                            "\x01"
                                            "2",
                                            "12345678901234567890",
                                            "--0"};
        return kinds[pick(0, 11)];
    }

    std::string line_break() { return chance(20) ? "\r\n" : "\n"; }

  private:
    std::mt19937 random_;
};

// somma_successione takes every number on a line; a bad entry costs one more prompt and the rest of
// its line. A number may end at a character that starts the next, bad, entry ("5x").
TEST(LongRun, EveryShapeOfEntryAcrossBlockBoundaries)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Generator generate(seed);
        const std::int64_t size = 150'000;
        std::string input = std::to_string(size) + "\n";
        std::int64_t taken = 0;
        std::int64_t prompts = 0;
        std::int64_t sum = 0;
        while (taken < size) {
            if (generate.chance(50))
                input += generate.blanks();
            const int entries = generate.pick(1, 4);
            for (int entry = 0; entry < entries && taken < size; ++entry) {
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
        const Outcome outcome = run(Programs::current().command("somma_successione"), input, 60s);
        ASSERT_TRUE(outcome.exited) << "seed " << seed;
        const std::string expected =
            size_prompt + repeated(value_prompt, prompts) +
            "La SOMMA dei valori della SUCCESSIONE e': " + std::to_string(sum) + "\n";
        // Compared whole; a mismatch is reported by its sizes and its last line, not megabytes.
        const auto last_line = [](const std::string& text) {
            return text.substr(text.rfind(": ", text.size() - 1) + 2);
        };
        EXPECT_EQ(outcome.out.size(), expected.size()) << "seed " << seed;
        EXPECT_EQ(last_line(outcome.out), last_line(expected)) << "seed " << seed;
        EXPECT_TRUE(outcome.out == expected) << "seed " << seed;
    }
}

// fino_a_zero takes one number a line: whatever follows it there is dropped, numbers included.
TEST(LongRun, OneEntryALineWhateverFollowsIt)
{
    for (unsigned seed : {4u, 5u}) {
        Generator generate(seed);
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
                std::int32_t value = generate.value();
                if (value == 0)
                    value = 1;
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
        ASSERT_TRUE(outcome.exited) << "seed " << seed;
        const std::string prompts_seen = repeated(next_prompt, prompts + 1);
        ASSERT_TRUE(outcome.out.starts_with(prompts_seen)) << "seed " << seed;
        EXPECT_EQ(outcome.out.substr(prompts_seen.size()),
                  "Il valore 0 e' presente nella SUCCESSIONE in posizione: " +
                      std::to_string(values + 1) + "\n" +
                      "La SOMMA dei valori della SUCCESSIONE e: " + std::to_string(sum) + "\n\n")
            << "seed " << seed;
    }
}

} // namespace
