// Whole dialogues fed through a pipe: the input bytes, and exactly what each program writes.
#include "dialogues.h"
#include "messages.h"
#include "process.h"
#include "programs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

using messages::current_prompt;
using messages::next_prompt;
using messages::serie_size;
using messages::size_prompt;
using messages::value_prompt;

using messages::cicli_sums;
using messages::no_zero;
using messages::serie_sums;
using messages::sum_line;
using messages::sum_report;
using messages::times;
using messages::zero_at;

using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using testing_support::run;
using namespace std::chrono_literals;

struct Transcript {
    const char* name;
    const char* program;
    std::string input;
    std::string output;
};

void PrintTo(const Transcript& transcript, std::ostream* os) { *os << transcript.name; }

// clang-format off
const Transcript transcripts[] = {
    // The series summed by three loops.
    {"serie_of_four", "somma_serie", "4\n", serie_size + serie_sums("10")},
    {"serie_of_one", "somma_serie", "1\n", serie_size + serie_sums("1")},
    {"serie_sizes_zero_and_negative_asked_again", "somma_serie", "0\n-3\n5\n", times(serie_size, 3) + serie_sums("15")},
    {"serie_largest_with_32_bit_sum", "somma_serie", "65535\n", serie_size + serie_sums("2147450880")},
    {"serie_sum_past_32_bits_exact", "somma_serie", "65536\n", serie_size + serie_sums("2147516416")},
    {"serie_rest_of_line_ignored", "somma_serie", "3 apples\n", serie_size + serie_sums("6")},
    {"serie_ends_at_end_of_input", "somma_serie", "", serie_size},
    {"serie_ends_at_end_of_input_after_rejected_size", "somma_serie", "0\n", times(serie_size, 2)},

    // The fixed sums by six loops; input is never read.
    {"cicli_six_sums", "somma_cicli", "", cicli_sums("15")},

    // The sum of n values.
    {"successione_one_value_a_line", "somma_successione", "3\n4\n5\n6\n", size_prompt + times(value_prompt, 3) + sum_line("15")},
    {"successione_values_typed_ahead_on_one_line", "somma_successione", "3\n4 5 6\n", size_prompt + times(value_prompt, 3) + sum_line("15")},
    {"successione_size_one", "somma_successione", "1\n-42\n", size_prompt + value_prompt + sum_line("-42")},
    {"successione_zero_counts_like_any_value", "somma_successione", "3\n7\n-7\n0\n", size_prompt + times(value_prompt, 3) + sum_line("0")},
    {"successione_sizes_zero_and_negative_asked_again", "somma_successione", "0\n-1\n1\n9\n", times(size_prompt, 3) + value_prompt + sum_line("9")},
    {"successione_sum_past_32_bits_exact", "somma_successione", "2\n2147483647\n2147483647\n", size_prompt + times(value_prompt, 2) + sum_line("4294967294")},
    {"successione_lowest_values", "somma_successione", "2\n-2147483648\n-2147483648\n", size_prompt + times(value_prompt, 2) + sum_line("-4294967296")},
    {"successione_number_then_letters", "somma_successione", "2\n5x\n3\n", size_prompt + times(value_prompt, 3) + sum_line("8")},
    {"successione_crlf_lines", "somma_successione", "2\r\n4\r\n5\r\n", size_prompt + times(value_prompt, 2) + sum_line("9")},
    // Where the output is written out before each read (Windows), the first prompt goes alone and
    // the rest fills the 64 KiB buffer to its last byte, so that the report's line break is a
    // write of one byte of its own, just before the pause: 14 sizes refused, then 1708 values
    // of a two-digit sum.
    {"successione_one_byte_past_a_full_buffer", "somma_successione", times("0\n", 14) + "1708\n" + times("0\n", 1707) + "10\n", times(size_prompt, 15) + times(value_prompt, 1708) + sum_line("10")},
    {"successione_ends_at_end_of_input_between_values", "somma_successione", "3\n4\n", size_prompt + times(value_prompt, 2)},

    // The bounded search for the first 0.
    {"ricerca_zero_first", "ricerca_zero", "3\n0\n", size_prompt + current_prompt + zero_at("1") + sum_report("0")},
    {"ricerca_zero_second_third_never_asked", "ricerca_zero", "3\n4\n0\n9\n", size_prompt + times(current_prompt, 2) + zero_at("2") + sum_report("4")},
    {"ricerca_zero_at_last_position", "ricerca_zero", "2\n5\n0\n", size_prompt + times(current_prompt, 2) + zero_at("2") + sum_report("5")},
    {"ricerca_no_zero", "ricerca_zero", "3\n1\n2\n3\n", size_prompt + times(current_prompt, 3) + no_zero + sum_report("6")},
    {"ricerca_negatives_do_not_stop", "ricerca_zero", "2\n-4\n4\n", size_prompt + times(current_prompt, 2) + no_zero + sum_report("0")},
    {"ricerca_rest_of_line_dropped", "ricerca_zero", "3\n7 8\n0\n", size_prompt + times(current_prompt, 2) + zero_at("2") + sum_report("7")},
    {"ricerca_rest_of_size_line_dropped", "ricerca_zero", "2 0\n6\n0\n", size_prompt + times(current_prompt, 2) + zero_at("2") + sum_report("6")},
    {"ricerca_sizes_zero_and_negative_asked_again", "ricerca_zero", "0\n-5 3\n1\n0\n", times(size_prompt, 3) + current_prompt + zero_at("1") + sum_report("0")},
    {"ricerca_crlf_lines", "ricerca_zero", "2\r\n3\r\n0\r\n", size_prompt + times(current_prompt, 2) + zero_at("2") + sum_report("3")},
    {"ricerca_ends_when_discard_meets_end_of_input", "ricerca_zero", "3\n4", size_prompt + times(current_prompt, 2)},

    // Values up to a 0.
    {"fino_zero_first", "fino_a_zero", "0\n", next_prompt + zero_at("1") + sum_report("0")},
    {"fino_negative_does_not_stop", "fino_a_zero", "3\n-3\n0\n", times(next_prompt, 3) + zero_at("3") + sum_report("0")},
    {"fino_four_values", "fino_a_zero", "10\n20\n30\n0\n", times(next_prompt, 4) + zero_at("4") + sum_report("60")},
    {"fino_zero_on_the_same_line_dropped", "fino_a_zero", "5 0\n7\n0\n", times(next_prompt, 3) + zero_at("3") + sum_report("12")},
    {"fino_ends_when_only_dropped_zero_came", "fino_a_zero", "5 0\n", times(next_prompt, 2)},
    {"fino_sum_past_32_bits_exact", "fino_a_zero", "-2147483648\n-2147483648\n-2147483648\n0\n", times(next_prompt, 4) + zero_at("4") + sum_report("-6442450944")},

    // Integer entry, the same in every program: what "%d" takes, and what a bad entry costs.
    {"entry_skips_all_white_space", "somma_successione", " \t\v\f\r\n1\n\n\n  +7\n", size_prompt + value_prompt + sum_line("7")},
    {"entry_plus_sign", "somma_serie", "+2\n", serie_size + serie_sums("3")},
    {"entry_letters_asked_again", "somma_serie", "abc\n2\n", times(serie_size, 2) + serie_sums("3")},
    {"entry_lone_sign_asked_again", "somma_serie", "-\n+\n2\n", times(serie_size, 3) + serie_sums("3")},
    {"entry_sign_then_blank_asked_again", "somma_serie", "- 2\n2\n", times(serie_size, 2) + serie_sums("3")},
    {"entry_bad_line_dropped_whole", "somma_successione", "1\nx 5 6\n9\n", size_prompt + times(value_prompt, 2) + sum_line("9")},
    {"entry_above_range_asked_again", "somma_successione", "1\n2147483648\n1\n", size_prompt + times(value_prompt, 2) + sum_line("1")},
    {"entry_below_range_asked_again", "somma_successione", "1\n-2147483649\n1\n", size_prompt + times(value_prompt, 2) + sum_line("1")},
    {"entry_huge_number_asked_again", "somma_successione", "1\n" + std::string(300, '9') + " 4\n2\n", size_prompt + times(value_prompt, 2) + sum_line("2")},
    {"entry_leading_zeros_taken", "somma_successione", "1\n-0000000000002147483648\n", size_prompt + value_prompt + sum_line("-2147483648")},
    {"entry_nul_byte_asked_again", "somma_successione", std::string("1\n\0\n3\n", 6), size_prompt + times(value_prompt, 2) + sum_line("3")},
    {"entry_bad_at_end_of_input_ends", "somma_serie", "abc", serie_size},
    {"entry_bad_size_then_discard", "ricerca_zero", "x\n2\n0\n", times(size_prompt, 2) + current_prompt + zero_at("1") + sum_report("0")},
    {"entry_bad_value_asks_same_prompt", "fino_a_zero", "1\n?\n0\n", times(next_prompt, 3) + zero_at("2") + sum_report("1")},
};
// clang-format on

// Whether the programs under test are the Windows ones, started through a launcher such as Wine.
bool windows_programs() { return Programs::current().suffix == ".exe"; }

// What a program writes for a dialogue on the platform under test. Natively that is the dialogue
// itself. A Windows program writes each line break as CRLF, its standard output being in text
// mode, and a program that pauses, once it gets to its end (its dialogue ends with a line break; a
// run cut short by the end of input stops at a prompt), hands PAUSE to the command processor,
// whose text comes after the dialogue.
std::string platform_output(std::string_view program, const std::string& dialogue)
{
    if (!windows_programs())
        return dialogue;
    std::string output;
    for (const char c : dialogue) {
        if (c == '\n')
            output += '\r';
        output += c;
    }
    if (programs::named(program).pauses && dialogue.ends_with('\n')) {
        if (testing_support::command_processor_pause().empty())
            ADD_FAILURE() << "the command processor's PAUSE did not run or wrote nothing";
        output += testing_support::command_processor_pause();
    }
    return output;
}

// Compares what a program wrote with the dialogue expected of it.
void expect_transcript(std::string_view program, const std::string& actual,
                       const std::string& expected)
{
    EXPECT_TRUE(testing_support::same_bytes(actual, platform_output(program, expected)));
}

// Runs the program on the input: it must end by itself with status 0, write nothing on standard
// error and write exactly the dialogue.
void expect_run(const char* program, const std::string& input, const std::string& dialogue)
{
    const Outcome outcome = run(Programs::current().command(program), input);
    EXPECT_TRUE(ended_well(outcome));
    expect_transcript(program, outcome.out, dialogue);
}

class TranscriptTest : public ::testing::TestWithParam<Transcript>
{
};

TEST_P(TranscriptTest, WritesExactlyTheDialogue)
{
    const Transcript& transcript = GetParam();
    expect_run(transcript.program, transcript.input, transcript.output);
}

INSTANTIATE_TEST_SUITE_P(Programs, TranscriptTest, ::testing::ValuesIn(transcripts),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z (0x1A) is the end of input for the Windows programs, whose standard input is in text mode:
// at a console, Ctrl-Z and Enter is how a user ends the input, and from a pipe or a file nothing
// after it is read, even in the middle of a line. Elsewhere it is a character that starts no
// number.
struct CtrlZ {
    const char* name;
    const char* program;
    std::string input;
    std::string posix;
    std::string windows;
};

void PrintTo(const CtrlZ& ctrl_z, std::ostream* os) { *os << ctrl_z.name; }

// clang-format off
const CtrlZ ctrl_z_cases[] = {
    {"at_line_start", "somma_successione", "2\n4\n\x1a\n5\n",
     size_prompt + times(value_prompt, 3) + sum_line("9"), size_prompt + times(value_prompt, 2)},
    {"right_after_a_number", "somma_successione", "2\n4\x1a\n5\n6\n",
     size_prompt + times(value_prompt, 3) + sum_line("9"), size_prompt + times(value_prompt, 2)},
    {"before_the_size", "somma_serie", "\x1a" "3\n2\n",
     times(serie_size, 2) + serie_sums("3"), serie_size},
    {"where_a_discard_follows", "ricerca_zero", "2\n\x1a\n0\n",
     size_prompt + times(current_prompt, 2) + zero_at("1") + sum_report("0"), size_prompt + current_prompt},
};
// clang-format on

class CtrlZTest : public ::testing::TestWithParam<CtrlZ>
{
};

TEST_P(CtrlZTest, EndsTheInputOnlyOnWindows)
{
    const CtrlZ& ctrl_z = GetParam();
    expect_run(ctrl_z.program, ctrl_z.input, windows_programs() ? ctrl_z.windows : ctrl_z.posix);
}

INSTANTIATE_TEST_SUITE_P(Input, CtrlZTest, ::testing::ValuesIn(ctrl_z_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input closed from the start, its descriptor not open at all rather than an empty
// pipe: the first read fails, and that is an end of input at the first question.
TEST(ClosedInput, IsAnEndOfInputAtTheFirstQuestion)
{
    for (const programs::Program& program : programs::all) {
        const std::string& question = dialogues::of(program.name).first_question;
        if (question.empty()) // it asks nothing, and reads nothing
            continue;
        SCOPED_TRACE(std::string(program.name));
        const Outcome outcome =
            testing_support::run_with_input_closed(Programs::current().command(program.name), 10s);
        EXPECT_TRUE(ended_well(outcome));
        expect_transcript(program.name, outcome.out, question);
    }
}

// Arguments are accepted and ignored.
TEST(Arguments, AreIgnored)
{
    auto command = Programs::current().command("somma_serie");
    command.insert(command.end(), {"--help", "7", ""});
    const Outcome outcome = run(command, "2\n");
    EXPECT_TRUE(ended_well(outcome));
    expect_transcript("somma_serie", outcome.out, serie_size + serie_sums("3"));
}

// A line of any length is read in constant memory and costs one re-prompt.
TEST(LongLines, TenMegabytesOfDigitsAreOneBadEntry)
{
    const std::string input = "1\n" + std::string(10'000'000, '7') + "\n5\n";
    const Outcome outcome = run(Programs::current().command("somma_successione"), input, 60s);
    ASSERT_TRUE(ended_well(outcome));
    expect_transcript("somma_successione", outcome.out,
                      size_prompt + times(value_prompt, 2) + sum_line("5"));
}

TEST(LongLines, TenMegabytesOfBlanksBeforeANumber)
{
    const std::string input = "1\n" + std::string(10'000'000, ' ') + "5\n";
    const Outcome outcome = run(Programs::current().command("somma_successione"), input, 60s);
    ASSERT_TRUE(ended_well(outcome));
    expect_transcript("somma_successione", outcome.out, size_prompt + value_prompt + sum_line("5"));
}

} // namespace
