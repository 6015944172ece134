// The programs on a real terminal (a pseudo-terminal), and driven through pipes by another program
// that answers each prompt only once it has read it.
#include "messages.h"
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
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

// One of the programs on a terminal of its own. Optionally its standard input is a pipe instead.
class Terminal : public PseudoTerminal
{
  public:
    explicit Terminal(const std::string& program, bool input_from_pipe = false)
        : Terminal(Programs::current().command(program), input_from_pipe)
    {
    }
    explicit Terminal(const std::vector<std::string>& command, bool input_from_pipe = false)
        : Terminal(command, input_from_pipe ? make_pipe() : std::array<int, 2>{-1, -1})
    {
    }
    ~Terminal()
    {
        if (pipe_ >= 0)
            close(pipe_);
    }

    void pipe_in(const std::string& bytes)
    {
        ASSERT_EQ(write(pipe_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void close_pipe()
    {
        close(pipe_);
        pipe_ = -1;
    }

    // Whether the program is still there after `wait`: it is waiting for the user.
    bool still_running(std::chrono::milliseconds wait = 300ms) { return end(wait).timed_out; }

  private:
    static std::array<int, 2> make_pipe()
    {
        std::array<int, 2> ends{-1, -1};
        if (pipe(ends.data()) != 0)
            throw std::runtime_error("pipe");
        return ends;
    }
    Terminal(const std::vector<std::string>& command, std::array<int, 2> pipe_ends)
        : PseudoTerminal(command,
                         [pipe_ends](const char*) {
                             if (pipe_ends[0] >= 0) {
                                 dup2(pipe_ends[0], 0);
                                 close(pipe_ends[0]);
                                 close(pipe_ends[1]);
                             }
                         }),
          pipe_(pipe_ends[1])
    {
        if (pipe_ends[0] >= 0)
            close(pipe_ends[0]);
    }

    int pipe_ = -1;
};

TEST(Terminal, PromptIsOnScreenBeforeTheProgramWaits)
{
    Terminal terminal("somma_serie");
    ASSERT_TRUE(terminal.expect(messages::serie_size));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("4\n");
    EXPECT_TRUE(
        terminal.expect("CICLO RIPETI CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': 10"));
    EXPECT_TRUE(ended_well(terminal.end()));
}

TEST(Terminal, ValuesTypedAheadOnOneLineAreTakenWithoutWaiting)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(terminal.expect(size_prompt));
    terminal.type("3\n");
    ASSERT_TRUE(terminal.expect(value_prompt));
    terminal.type("4 5 6\n");
    EXPECT_TRUE(terminal.expect(value_prompt + value_prompt +
                                "La SOMMA dei valori della SUCCESSIONE e': 15\r\n"));
    EXPECT_TRUE(terminal.expect(pause_prompt));
}

// Each prompt drops the rest of the line and the lines typed before it appeared: the second value
// comes from a line typed after the second prompt.
TEST(Terminal, RicercaZeroDropsWhatWasTypedAhead)
{
    Terminal terminal("ricerca_zero");
    ASSERT_TRUE(terminal.expect(size_prompt));
    terminal.type("3\n");
    ASSERT_TRUE(terminal.expect(current_prompt));
    // One line is read; " 8" and the whole line "9" wait behind it and must be dropped.
    terminal.type("7 8\n9\n");
    ASSERT_TRUE(terminal.expect(current_prompt));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("0\n");
    EXPECT_TRUE(terminal.expect("Il valore 0 e' presente nella SUCCESSIONE in posizione: 2\r\n"
                                "La SOMMA dei valori della SUCCESSIONE e: 7\r\n\r\n"));
}

TEST(Terminal, FinoAZeroDropsWhatWasTypedAhead)
{
    Terminal terminal("fino_a_zero");
    ASSERT_TRUE(terminal.expect(next_prompt));
    terminal.type("5 0\n0\n");
    ASSERT_TRUE(terminal.expect(next_prompt));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("-2\n");
    ASSERT_TRUE(terminal.expect(next_prompt));
    terminal.type("0\n");
    EXPECT_TRUE(terminal.expect("Il valore 0 e' presente nella SUCCESSIONE in posizione: 3\r\n"
                                "La SOMMA dei valori della SUCCESSIONE e: 3\r\n\r\n"));
}

TEST(Terminal, PauseWaitsForAKeyAndRestoresTheTerminal)
{
    Terminal terminal("fino_a_zero");
    ASSERT_TRUE(terminal.expect(next_prompt));
    const termios before = terminal.modes();
    terminal.type("0\n");
    ASSERT_TRUE(
        terminal.expect("La SOMMA dei valori della SUCCESSIONE e: 0\r\n\r\n" + pause_prompt));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("x");
    EXPECT_TRUE(ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest(), "\r\n"); // the key is not echoed; the line is ended
    EXPECT_TRUE(same_modes(terminal.modes(), before));
}

// Answers ricerca_zero's two questions and waits for its pause; gives the terminal's modes as
// they were before the dialogue.
termios answer_ricerca_zero_up_to_the_pause(Terminal& terminal, const std::string& value)
{
    EXPECT_TRUE(terminal.expect(size_prompt));
    const termios before = terminal.modes();
    terminal.type("1\n");
    EXPECT_TRUE(terminal.expect(current_prompt));
    terminal.type(value + "\n");
    EXPECT_TRUE(terminal.expect(pause_prompt));
    return before;
}

TEST(Terminal, CtrlCAtThePauseEndsItLikeAnyKey)
{
    Terminal terminal("ricerca_zero");
    const termios before = answer_ricerca_zero_up_to_the_pause(terminal, "9");
    ASSERT_FALSE(testing::Test::HasFailure());
    terminal.type("\x03");
    EXPECT_TRUE(ended_well(terminal.end()));
    EXPECT_TRUE(same_modes(terminal.modes(), before));
}

// A key pressed the moment the pause's prompt is on screen must find the terminal already set for
// the pause: a Ctrl-C that met it with its signal keys still on would kill the program, and a
// plain key would be echoed. Many fresh runs, since the gap, if there is one, is short; and the
// same against a build that is slowed down between the pause's two steps, as a loaded machine
// would be, where a gap would be hit every time.
void press_ctrl_c_as_the_pause_appears(const std::vector<std::string>& command, int runs)
{
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Terminal terminal(command);
        ASSERT_TRUE(terminal.expect(next_prompt));
        const termios before = terminal.modes();
        terminal.type("0\n");
        ASSERT_TRUE(terminal.expect(pause_prompt));
        terminal.type("\x03");
        ASSERT_TRUE(ended_well(terminal.end())) << "the key did not end the pause normally";
        EXPECT_EQ(terminal.rest(), "\r\n"); // not echoed
        EXPECT_TRUE(same_modes(terminal.modes(), before));
    }
}

TEST(Terminal, AKeyPressedAsThePauseAppearsEndsIt)
{
    press_ctrl_c_as_the_pause_appears(Programs::current().command("fino_a_zero"), 30);
}

TEST(Terminal, AKeyPressedAsThePauseAppearsEndsItOnASlowMachine)
{
    std::vector<std::string> command = Programs::current().launcher;
    command.emplace_back(SLOW_PAUSE_PROGRAM);
    press_ctrl_c_as_the_pause_appears(command, 5);
}

// A signal from outside during the pause still ends the program the way the signal says, and
// the terminal is left as it was, with its echo back on.
TEST(Terminal, ASignalDuringThePauseLeavesTheTerminalAsItWas)
{
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        Terminal terminal("ricerca_zero");
        const termios before = answer_ricerca_zero_up_to_the_pause(terminal, "0");
        ASSERT_FALSE(testing::Test::HasFailure());
        terminal.send_signal(signal_number);
        EXPECT_EQ(terminal.end().signal, signal_number);
        EXPECT_TRUE(same_modes(terminal.modes(), before));
    }
}

TEST(Terminal, KeysTypedBeforeThePauseDoNotEndIt)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(terminal.expect(size_prompt));
    terminal.type("1\n");
    ASSERT_TRUE(terminal.expect(value_prompt));
    terminal.type("2 extra\nmore\n");
    ASSERT_TRUE(terminal.expect(pause_prompt));
    EXPECT_TRUE(terminal.still_running());
    terminal.type(" ");
    EXPECT_TRUE(ended_well(terminal.end()));
}

TEST(Terminal, CtrlDAtAPromptEndsTheProgram)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(terminal.expect(size_prompt));
    terminal.type("2\n");
    ASSERT_TRUE(terminal.expect(value_prompt));
    terminal.type("\x04");
    EXPECT_TRUE(ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest().find("SOMMA"), std::string::npos);
}

TEST(Terminal, NoPauseWhenInputIsAPipe)
{
    Terminal terminal("ricerca_zero", true);
    terminal.pipe_in("1\n5\n");
    terminal.close_pipe();
    ASSERT_TRUE(terminal.expect("La SOMMA dei valori della SUCCESSIONE e: 5\r\n\r\n"));
    EXPECT_TRUE(ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest(), "");
}

// Another program drives the dialogue: it answers only after it has read each prompt, so it stalls
// unless every prompt is flushed before the program waits.
TEST(Driver, AnswersEachPromptAfterReadingIt)
{
    Dialogue dialogue(Programs::current().command("ricerca_zero"));
    ASSERT_TRUE(dialogue.expect(size_prompt));
    dialogue.send("3\n");
    ASSERT_TRUE(dialogue.expect(current_prompt));
    dialogue.send("4\n");
    ASSERT_TRUE(dialogue.expect(current_prompt));
    dialogue.send("0\n");
    const Outcome outcome = dialogue.finish();
    EXPECT_EQ(outcome.out, "Il valore 0 e' presente nella SUCCESSIONE in posizione: 2\n"
                           "La SOMMA dei valori della SUCCESSIONE e: 4\n\n");
    EXPECT_TRUE(ended_well(outcome));
}

TEST(Driver, RejectedSizeIsAskedAgainAtOnce)
{
    Dialogue dialogue(Programs::current().command("somma_successione"));
    for (const char* answer : {"0\n", "-4\n", "many\n"}) {
        ASSERT_TRUE(dialogue.expect(size_prompt));
        dialogue.send(answer);
    }
    ASSERT_TRUE(dialogue.expect(size_prompt));
    dialogue.send("2\n");
    ASSERT_TRUE(dialogue.expect(value_prompt));
    dialogue.send("-3\n");
    ASSERT_TRUE(dialogue.expect(value_prompt));
    dialogue.send("1\n");
    EXPECT_EQ(dialogue.finish().out, "La SOMMA dei valori della SUCCESSIONE e': -2\n");
}

// A program that reads nothing ends by itself while its input stays open.
TEST(Driver, SommaCicliNeverWaitsForInput)
{
    Dialogue dialogue(Programs::current().command("somma_cicli"));
    dialogue.send("5\n");
    const Outcome outcome = dialogue.finish(5s);
    EXPECT_TRUE(ended_well(outcome));
    EXPECT_TRUE(outcome.out.ends_with("CICLO RIPETI DECRESCENTE: La somma richiesta e': 15"));
}

} // namespace
