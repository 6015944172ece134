// Every kind of input thrown at the five programs, from fixed seeds: streams of random bytes,
// streams of entries of every shape (long lines, CR LF, NUL, lone signs, huge numbers), and valid
// dialogues cut at every byte. Whatever comes, a program ends in time with status 0, writes nothing
// on standard error, writes its prompts in their order followed by nothing or by one whole report,
// and never writes more prompts than its input could answer: nothing spins.
#include "messages.h"
#include "process.h"
#include "values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::printable;
using testing_support::Programs;
using testing_support::run;
using testing_support::Values;
using namespace std::chrono_literals;

// A program as seen from outside: its prompts in the order they come, the reports that may end
// its dialogue ('#' stands for a number in integer display), whether it drops the rest of the line
// before each read, and the largest size worth giving it (somma_serie loops that many times).
struct Program {
    const char* name;
    std::vector<std::string> prompts;
    std::vector<std::string> reports;
    bool one_line_per_prompt;
    std::int64_t largest_size;
};

const std::string sum_before_zero = messages::sum_report("#");
const std::string zero_at = messages::zero_at("#");

const Program programs[] = {
    {"somma_serie", {messages::serie_size}, {messages::serie_sums("#")}, false, 100'000},
    {"somma_cicli", {}, {messages::cicli_sums("15")}, false, 0},
    {"somma_successione",
     {messages::size_prompt, messages::value_prompt},
     {messages::sum_line("#")},
     false,
     2147483647},
    {"ricerca_zero",
     {messages::size_prompt, messages::current_prompt},
     {messages::no_zero + sum_before_zero, zero_at + sum_before_zero},
     true,
     2147483647},
    {"fino_a_zero", {messages::next_prompt}, {zero_at + sum_before_zero}, true, 2147483647},
};

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

const Program& program_named(std::string_view name)
{
    return *std::find_if(std::begin(programs), std::end(programs),
                         [&](const Program& program) { return program.name == name; });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether text is the pattern with every '#' a number in integer display ("0", "-12", never
// "-0", "+3" or "007"); the numbers go to `numbers`.
bool matches(std::string_view text, std::string_view pattern, std::vector<std::string>& numbers)
{
    numbers.clear();
    std::size_t at = 0;
    for (const char expected : pattern) {
        if (expected != '#') {
            if (at == text.size() || text[at] != expected)
                return false;
            ++at;
            continue;
        }
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-')
            ++at;
        const std::size_t first_digit = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        const std::string_view number = text.substr(start, at - start);
        if (at == first_digit ||
            (text[first_digit] == '0' && (at - first_digit > 1 || first_digit > start)))
            return false;
        numbers.emplace_back(number);
    }
    return at == text.size();
}

// The output read as the program's prompts in their order, each as often as it came, then nothing
// or one whole report; `problem` says what else there was.
struct Shape {
    std::size_t prompts = 0;
    bool report = false;
    std::string problem;
};

Shape shape_of(const Program& program, std::string_view out)
{
    Shape shape;
    for (const std::string& prompt : program.prompts)
        for (; out.starts_with(prompt); out.remove_prefix(prompt.size()))
            ++shape.prompts;
    if (out.empty())
        return shape;
    std::vector<std::string> numbers;
    for (const std::string& report : program.reports) {
        if (matches(out, report, numbers)) {
            shape.report = true;
            // somma_serie's three loops sum the same series.
            const bool serie = program.name == std::string_view("somma_serie");
            if (serie && std::adjacent_find(numbers.begin(), numbers.end(),
                                            std::not_equal_to<>()) != numbers.end())
                shape.problem = "three different sums: " + printable(out);
            return shape;
        }
    }
    shape.problem = "after " + std::to_string(shape.prompts) + " prompts: " + printable(out);
    return shape;
}

// How many prompts the input can answer at most. With the input discard every prompt but the
// last takes a line of its own; without it every prompt but the last takes at least one byte that
// is not white space (a digit, a sign, or the first byte of a bad entry).
std::size_t prompts_answerable(const Program& program, std::string_view input)
{
    std::size_t count = 0;
    if (program.one_line_per_prompt)
        count = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) +
                (!input.empty() && input.back() != '\n' ? 1 : 0);
    else
        count = static_cast<std::size_t>(
            std::count_if(input.begin(), input.end(), [](char c) { return !is_blank(c); }));
    return count + 1;
}

// What holds for any input; `shape` is what the output was read as.
::testing::AssertionResult sound(const Program& program, std::string_view input,
                                 const Outcome& outcome, Shape& shape)
{
    if (::testing::AssertionResult ended = ended_well(outcome); !ended)
        return ended;
    shape = shape_of(program, outcome.out);
    if (!shape.problem.empty())
        return ::testing::AssertionFailure() << "not prompts and one report: " << shape.problem;
    const std::size_t answerable = prompts_answerable(program, input);
    if (shape.prompts > answerable)
        return ::testing::AssertionFailure()
               << shape.prompts << " prompts for an input that answers at most " << answerable;
    return ::testing::AssertionSuccess();
}

// Far more than any of these inputs can draw out of a program that does not spin.
constexpr std::size_t most_output = 4 << 20;

Outcome run_program(const Program& program, std::string_view input)
{
    return run(Programs::current().command(program.name), input, 20s, most_output);
}

// ---- Random streams ---------------------------------------------------------------------------

std::string random_bytes(Values& random)
{
    std::string bytes(random.below(4097), '\0');
    for (char& byte : bytes)
        byte = random.byte();
    return bytes;
}

// Entries of every shape and what may stand between them. Positive numbers stay within the
// program's largest size, save those past the 32-bit range, which are bad entries.
std::string random_entries(Values& random, std::int64_t largest)
{
    static const char* const after_number[] = {" ", "\n", "\r\n", "\t", "x", "-", "+", ".", "\v"};
    static const char* const edges[] = {"-2147483648",
                                        "2147483648",
                                        "-2147483649",
                                        "4294967296",
                                        "4294967297",
                                        "-0",
                                        "+0",
                                        "-9223372036854775809",
                                        "000000000000000000000000000000001",
                                        "-000000000000000000000002147483648",
                                        "18446744073709551617"};
    static const char* const signs[] = {"+", "-", "+-", "--", "-+", "++"};
    static const char* const not_digits[] = {" ", "\n", "x", "\t", "\r\n"};
    static const char* const junk[] = {"abc", "x", ".", ",", "0x10", "1e5", "?", "\xc3\xa8"};
    static const char blanks[] = " \t\n\v\f\r";

    std::string text;
    for (std::size_t pieces = 1 + random.below(150); pieces > 0; --pieces) {
        switch (random.below(12)) {
        case 0:
        case 1:
        case 2: { // a number, small more often than not; never run into the next piece's digits
            const bool negative = random.below(2) == 0;
            const auto most = static_cast<std::size_t>(negative ? 2147483648 : largest);
            const std::size_t magnitude = random.below(3) == 0
                                              ? random.below(most + 1)
                                              : random.below(std::min<std::size_t>(most, 99) + 1);
            text += (negative ? "-" : random.below(4) == 0 ? "+" : "") + std::to_string(magnitude);
            text += random.pick(after_number);
            break;
        }
        case 3:
            text += random.pick(edges);
            text += random.pick(not_digits);
            break;
        case 4: // far too many digits
            text += std::string(1, static_cast<char>('1' + random.below(9))) +
                    std::string(10 + random.below(400), static_cast<char>('0' + random.below(10)));
            text += random.pick(not_digits);
            break;
        case 5:
            text += random.pick(signs);
            text += random.pick(not_digits);
            break;
        case 6:
            text += random.pick(junk);
            break;
        case 7:
            text += '\0';
            break;
        case 8:
            text += random.byte();
            break;
        case 9:
            for (std::size_t count = 1 + random.below(8); count > 0; --count)
                text += blanks[random.below(sizeof blanks - 1)];
            break;
        case 10:
            text += random.below(2) == 0 ? "\r\n" : "\n";
            break;
        case 11: // now and then a line of 100,000 bytes: blanks, zeros, letters or any byte
            if (random.below(8) == 0) {
                static const char fillers[] = {' ', '0', 'x'};
                const std::size_t kind = random.below(sizeof fillers + 1);
                std::string line(100'000, kind < sizeof fillers ? fillers[kind] : ' ');
                if (kind == sizeof fillers) // any byte but a line break
                    for (char& byte : line)
                        if (const char any = random.byte(); any != '\n')
                            byte = any;
                text += line;
            }
            break;
        }
    }
    return text;
}

class RandomInput : public ::testing::TestWithParam<Program>
{
};

TEST_P(RandomInput, RandomBytesOfEveryValue)
{
    const Program& program = GetParam();
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        Values random(seed);
        const std::string input = random_bytes(random);
        Shape shape;
        ASSERT_TRUE(sound(program, input, run_program(program, input), shape))
            << "seed " << seed << ", input " << printable(input);
    }
}

TEST_P(RandomInput, EntriesOfEveryShape)
{
    const Program& program = GetParam();
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        Values random(seed);
        const std::string input = random_entries(random, program.largest_size);
        Shape shape;
        ASSERT_TRUE(sound(program, input, run_program(program, input), shape))
            << "seed " << seed << ", input " << printable(input);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RandomInput, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Valid dialogues cut at every byte ----------------------------------------------------------

// A whole dialogue: `answers` is the input it needs, up to the digit that completes it (a single
// digit, so that no cut can turn it into another number); `tail` follows and is never needed.
struct Dialogue {
    const char* program;
    std::string answers;
    std::string tail;
};

void PrintTo(const Dialogue& dialogue, std::ostream* os)
{
    *os << dialogue.program << " \"" << printable(dialogue.answers + dialogue.tail) << '"';
}

// clang-format off
const Dialogue dialogues[] = {
    // Sizes rejected for every reason, the last accepted one signed.
    {"somma_serie", "x\n0\n -3\r\n- 4\n+7", "\n9\n"},
    {"somma_cicli", "", "1\n2\n"},
    // A NUL, a number past the range, values typed ahead, CR LF.
    {"somma_successione", "3\n" + std::string(1, '\0') + "\n99999999999 x\n4 -5\t\n\r\n+7", "\n8\n"},
    // A bad entry, a rejected size, a 0 dropped by the discard, no 0 among the values.
    {"ricerca_zero", "x\n0\n2 0\n7 8\n\n-4", "\n0\n"},
    {"ricerca_zero", "5\n3\r\n-2147483648\n0", "\n9\n"},
    // A 0 dropped by the discard, a lone sign, the largest value.
    {"fino_a_zero", "5 0\n12\t\n-\n+2147483647\n0", "\n7\n0\n"},
};
// clang-format on

class CutDialogue : public ::testing::TestWithParam<Dialogue>
{
};

// Input cut short ends the dialogue where the input ends: the output is the whole dialogue's
// output up to the prompt that went unanswered, and nothing of the report; once the answers are
// complete, what follows changes nothing.
TEST_P(CutDialogue, EndsWhereTheInputEnds)
{
    const Dialogue& dialogue = GetParam();
    const Program& program = program_named(dialogue.program);
    const std::string input = dialogue.answers + dialogue.tail;
    const Outcome whole = run_program(program, input);
    Shape shape;
    ASSERT_TRUE(sound(program, input, whole, shape));
    ASSERT_TRUE(shape.report) << printable(whole.out);

    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        const std::string_view part = std::string_view(input).substr(0, cut);
        const Outcome outcome = run_program(program, part);
        SCOPED_TRACE("input cut to \"" + printable(part) + "\"");
        ASSERT_TRUE(sound(program, part, outcome, shape));
        if (cut >= dialogue.answers.size()) {
            EXPECT_TRUE(testing_support::same_bytes(outcome.out, whole.out));
        } else {
            EXPECT_FALSE(shape.report);
            EXPECT_TRUE(whole.out.starts_with(outcome.out)) << printable(outcome.out);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CutDialogue, ::testing::ValuesIn(dialogues));

} // namespace
