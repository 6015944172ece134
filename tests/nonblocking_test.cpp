// Standard input and output that someone else made non-blocking (O_NONBLOCK belongs to the open
// pipe, shared by everyone who holds it): reads and writes then say "try again" instead of
// waiting. A program must wait all the same: not take it for the end of input, not lose output,
// and not spin, which the processor time it used while it waited would show.
#include "messages.h"
#include "process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

using testing_support::Dialogue;
using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using namespace std::chrono_literals;

// How long the test keeps the program waiting, each time; a program that spun instead of waiting
// would use about as much processor time.
constexpr auto pause_length = 500ms;
constexpr auto most_cpu_time = 250ms;

// What comes after the program has waited for its input twice: the answer that ends the dialogue,
// or the end of the input, which a read then reports though errno still holds the "try again" of
// the read that had to wait.
struct LaterInput {
    const char* name;
    std::string last;
    std::string report;
};

const LaterInput later_inputs[] = {
    {"an answer", "0\n", messages::zero_at("2") + messages::sum_report("5")},
    {"the end of the input", "", ""},
};

TEST(NonBlocking, InputThatComesLaterIsWaitedFor)
{
    const std::string& prompt = messages::next_prompt;
    for (const LaterInput& later : later_inputs) {
        SCOPED_TRACE(later.name);
        Dialogue dialogue(Programs::current().command("fino_a_zero"), true);
        ASSERT_TRUE(dialogue.expect(prompt));
        std::this_thread::sleep_for(pause_length);
        dialogue.send("5\n");
        ASSERT_TRUE(dialogue.expect(prompt)) << "ended at a read that had to wait";
        std::this_thread::sleep_for(pause_length);
        dialogue.send(later.last);
        dialogue.close_input();
        const Outcome outcome = dialogue.finish();
        EXPECT_TRUE(ended_well(outcome));
        EXPECT_TRUE(testing_support::same_bytes(outcome.out, later.report));
        EXPECT_LT(outcome.cpu_time, most_cpu_time) << "it spun while it waited for input";
    }
}

// 20,000 values typed ahead draw 780 kB of prompts at once, far more than the pipe holds; the
// test reads none of it until the pipe is full, so the program's writes have to wait. Then it
// reads either as much as there is each time, or a little at a time, as a slow reader: the pipe
// then has room for part of each write, and the program must write the rest after it.
TEST(NonBlocking, OutputThatCannotBeTakenYetIsKept)
{
    constexpr int count = 20'000;
    std::string input = std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i)
        input += "1 ";
    input += "\n"; // with the rest, less than a pipe holds: the send does not wait
    std::string expected = messages::size_prompt;
    for (int i = 0; i < count; ++i)
        expected += messages::value_prompt;
    const std::string report = messages::sum_line("20000");
    expected += report;

    for (const std::size_t piece : {std::size_t{0}, std::size_t{1000}}) {
        SCOPED_TRACE(piece == 0 ? "read all at once" : "read 1000 bytes at a time");
        Dialogue dialogue(Programs::current().command("somma_successione"), true);
        dialogue.send(input);
        dialogue.close_input();
        ASSERT_TRUE(dialogue.wait_until_output_pipe_full()) << "no output";
        // Kept waiting a while with its write refused: a program that retried at once, again
        // and again, instead of waiting, would use about that much processor time.
        std::this_thread::sleep_for(pause_length);
        dialogue.read_in_pieces_of(piece);
        EXPECT_TRUE(dialogue.expect(report));
        const Outcome outcome = dialogue.finish();
        EXPECT_TRUE(ended_well(outcome));
        EXPECT_TRUE(dialogue.output() == expected)
            << "output lost or changed: " << dialogue.output().size() << " bytes of "
            << expected.size();
        EXPECT_LT(outcome.cpu_time, most_cpu_time) << "it spun while its output could not be taken";
    }
}

} // namespace
