// The programs on a real terminal (a pseudo-terminal), and driven through pipes by another program
// that answers each prompt only once it has read it.
#include "dialogues.h"
#include "messages.h"
#include "process.h"
#include "programs.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using testing_support::Dialogue;
using testing_support::ended_well;
using testing_support::Outcome;
using testing_support::Programs;
using testing_support::PseudoTerminal;
using testing_support::same_modes;

using messages::current_prompt;
using messages::next_prompt;
using messages::pause_prompt;
using messages::size_prompt;
using messages::value_prompt;

// One of the programs on a terminal of its own.
class Terminal : public PseudoTerminal
{
  public:
    explicit Terminal(const std::string& program)
        : PseudoTerminal(Programs::current().command(program))
    {
    }

    // Whether the program is still there after `wait`: it is waiting for the user.
    bool still_running(std::chrono::milliseconds wait = 300ms) { return end(wait).timed_out; }
};

// Waits for each step's prompt and gives its answer, typed at a terminal or sent through the
// input pipe; false, with a failure, at the first prompt that does not come.
template <class Driver, class Give>
bool answer_each(Driver& driver, const std::vector<dialogues::Step>& steps, const Give& give)
{
    for (const dialogues::Step& step : steps) {
        if (!driver.expect(step.prompt)) {
            ADD_FAILURE() << "no prompt \"" << step.prompt << "\"";
            return false;
        }
        give(step.typed);
    }
    return true;
}

bool answer(PseudoTerminal& terminal, const std::vector<dialogues::Step>& steps)
{
    return answer_each(terminal, steps, [&](std::string_view keys) { terminal.type(keys); });
}

bool answer(Dialogue& dialogue, const std::vector<dialogues::Step>& steps)
{
    return answer_each(dialogue, steps, [&](std::string_view text) { dialogue.send(text); });
}

TEST(Terminal, PromptIsOnScreenBeforeTheProgramWaits)
{
    Terminal terminal("somma_serie");
    ASSERT_TRUE(terminal.expect(messages::serie_size));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("4\n");
    EXPECT_TRUE(terminal.expect(testing_support::as_on_terminal(messages::serie_sums("10"))));
    EXPECT_TRUE(ended_well(terminal.end()));
}

TEST(Terminal, ValuesTypedAheadOnOneLineAreTakenWithoutWaiting)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(answer(terminal, {{size_prompt, "3\n"}, {value_prompt, "4 5 6\n"}}));
    EXPECT_TRUE(terminal.expect(value_prompt + value_prompt +
                                testing_support::as_on_terminal(messages::sum_line("15"))));
    EXPECT_TRUE(terminal.expect(pause_prompt));
}

// Every program of the list, answered to its end at a terminal: one that pauses (programs.txt says
// which) writes the pause's prompt after its report and waits for a key; one that does not ends
// by itself after its report.
TEST(Terminal, EachProgramPausesAtItsEndAsTheListSays)
{
    for (const programs::Program& program : programs::all) {
        SCOPED_TRACE(std::string(program.name) + (program.pauses ? ", which pauses" : ""));
        const dialogues::Dialogue& dialogue = dialogues::of(program.name);
        Terminal terminal(std::string(program.name));
        ASSERT_TRUE(answer(terminal, dialogue.steps));
        ASSERT_TRUE(terminal.expect(testing_support::as_on_terminal(dialogue.report)));
        if (program.pauses) {
            ASSERT_TRUE(terminal.expect(pause_prompt));
            EXPECT_TRUE(terminal.still_running()) << "the pause ended with no key";
            terminal.type("x");
        }
        EXPECT_TRUE(ended_well(terminal.end()));
        EXPECT_EQ(terminal.rest(), program.pauses ? "\r\n" : "");
    }
}

// Each prompt drops the rest of the line and the lines typed before it appeared: a value comes
// from a line typed after its prompt. The report shows which values were taken.
using dialogues::Step;

struct Dropping {
    const char* program;
    const char* shell; // the script the program runs in, or none
    std::vector<Step> steps;
    std::string report;
};

// One line is read; " 8" and the whole line "9" wait behind it and must be dropped.
const std::vector<Step> ricerca_zero_steps = {
    {size_prompt, "3\n"}, {current_prompt, "7 8\n9\n"}, {current_prompt, "0\n"}};

const Dropping droppings[] = {
    {"ricerca_zero", nullptr, ricerca_zero_steps,
     messages::zero_at("2") + messages::sum_report("7")},
    // Standard output a pipe to a program that shows it on the terminal, as tee would: what is
    // dropped is still what was typed at the input's terminal.
    {"ricerca_zero", "\"$@\" | cat", ricerca_zero_steps,
     messages::zero_at("2") + messages::sum_report("7")},
    {"fino_a_zero",
     nullptr,
     {{next_prompt, "5 0\n0\n"}, {next_prompt, "-2\n"}, {next_prompt, "0\n"}},
     messages::zero_at("3") + messages::sum_report("3")},
};

TEST(Terminal, WhatWasTypedAheadOfAPromptIsDropped)
{
    for (const Dropping& dropping : droppings) {
        SCOPED_TRACE(std::string(dropping.program) + (dropping.shell ? " | cat" : ""));
        const std::vector<std::string> command = Programs::current().command(dropping.program);
        PseudoTerminal terminal(dropping.shell ? testing_support::in_shell(dropping.shell, command)
                                               : command);
        ASSERT_TRUE(answer(terminal, dropping.steps));
        EXPECT_TRUE(terminal.expect(testing_support::as_on_terminal(dropping.report)));
    }
}

TEST(Terminal, CtrlDAtAPromptEndsTheProgram)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(answer(terminal, {{size_prompt, "2\n"}, {value_prompt, "\x04"}}));
    EXPECT_TRUE(ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest().find("SOMMA"), std::string::npos);
}

// Another program drives the dialogue: it answers only after it has read each prompt, so it stalls
// unless every prompt is flushed before the program waits.
TEST(Driver, AnswersEachPromptAfterReadingIt)
{
    Dialogue dialogue(Programs::current().command("ricerca_zero"));
    ASSERT_TRUE(
        answer(dialogue, {{size_prompt, "3\n"}, {current_prompt, "4\n"}, {current_prompt, "0\n"}}));
    const Outcome outcome = dialogue.finish();
    EXPECT_TRUE(testing_support::same_bytes(outcome.out,
                                            messages::zero_at("2") + messages::sum_report("4")));
    EXPECT_TRUE(ended_well(outcome));
}

TEST(Driver, RejectedSizeIsAskedAgainAtOnce)
{
    Dialogue dialogue(Programs::current().command("somma_successione"));
    ASSERT_TRUE(answer(dialogue, {{size_prompt, "0\n"},
                                  {size_prompt, "-4\n"},
                                  {size_prompt, "many\n"},
                                  {size_prompt, "2\n"},
                                  {value_prompt, "-3\n"},
                                  {value_prompt, "1\n"}}));
    EXPECT_TRUE(testing_support::same_bytes(dialogue.finish().out, messages::sum_line("-2")));
}

// A program that reads nothing ends by itself while its input stays open.
TEST(Driver, SommaCicliNeverWaitsForInput)
{
    Dialogue dialogue(Programs::current().command("somma_cicli"));
    dialogue.send("5\n");
    const Outcome outcome = dialogue.finish(5s);
    EXPECT_TRUE(ended_well(outcome));
    EXPECT_TRUE(outcome.out.ends_with(messages::cicli_sums("15")));
}

} // namespace
