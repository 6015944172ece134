// The programs on a real terminal (a pseudo-terminal), and driven through pipes by another program
// that answers each prompt only once it has read it.
#include "messages.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using testing_support::Dialogue;
using testing_support::Outcome;
using testing_support::Programs;
using Clock = std::chrono::steady_clock;

using messages::current_prompt;
using messages::next_prompt;
using messages::pause_prompt;
using messages::size_prompt;
using messages::value_prompt;

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A program whose standard input, output and error are a pseudo-terminal; the test types on the
// keyboard side and reads the screen. Optionally standard input is a pipe instead.
class Terminal
{
  public:
    explicit Terminal(const std::string& program, bool input_from_pipe = false)
        : Terminal(Programs::current().command(program), input_from_pipe)
    {
    }
    explicit Terminal(const std::vector<std::string>& command, bool input_from_pipe = false)
    {
        int pipe_ends[2] = {-1, -1};
        if (input_from_pipe && pipe(pipe_ends) != 0)
            throw std::runtime_error("pipe");
        pid_ = forkpty(&keyboard_, nullptr, nullptr, nullptr);
        if (pid_ < 0)
            throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            if (input_from_pipe) {
                dup2(pipe_ends[0], 0);
                close(pipe_ends[0]);
                close(pipe_ends[1]);
            }
            std::vector<char*> args = testing_support::argv_of(command);
            execv(args[0], args.data());
            _exit(127);
        }
        if (input_from_pipe) {
            close(pipe_ends[0]);
            pipe_ = pipe_ends[1];
        }
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(keyboard_);
        if (pipe_ >= 0)
            close(pipe_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Waits until `text` is on the screen after what was matched before.
    bool expect(const std::string& text, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const auto found = screen_.find(text, matched_);
            if (found != std::string::npos) {
                matched_ = found + text.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms || !read_screen(left))
                return false;
        }
    }
    // The screen after the last match, once the program has ended.
    std::string rest()
    {
        while (read_screen(200ms)) {
        }
        return screen_.substr(matched_);
    }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(keyboard_, keys.data(), keys.size()), ssize_t(keys.size()));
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

    termios modes() const
    {
        termios now{};
        tcgetattr(keyboard_, &now);
        return now;
    }

    // Whether the program is still there after `wait`: it is waiting for the user.
    bool still_running(std::chrono::milliseconds wait = 300ms)
    {
        std::this_thread::sleep_for(wait);
        return waitpid(pid_, &status_, WNOHANG) == 0;
    }

    // Waits for the end: the exit status, or -1 if it did not exit by itself in time.
    int exit_status(std::chrono::milliseconds limit = 10s)
    {
        return wait_for_end(limit) && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Waits for the end: the signal that ended the program, or 0 if none did in time.
    int end_signal(std::chrono::milliseconds limit = 10s)
    {
        return wait_for_end(limit) && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    }

    void send_signal(int signal_number) { kill(pid_, signal_number); }

  private:
    bool wait_for_end(std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            read_screen(10ms); // keep the screen drained so the program never blocks writing
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
        }
        return false;
    }

    bool read_screen(std::chrono::milliseconds limit)
    {
        pollfd ready{keyboard_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = read(keyboard_, chunk, sizeof chunk);
        if (got <= 0)
            return false; // EIO: the program has gone and closed its side
        screen_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int keyboard_ = -1;
    int pipe_ = -1;
    int status_ = 0;
    std::string screen_;
    std::size_t matched_ = 0;
};

TEST(Terminal, PromptIsOnScreenBeforeTheProgramWaits)
{
    Terminal terminal("somma_serie");
    ASSERT_TRUE(terminal.expect(messages::serie_size));
    EXPECT_TRUE(terminal.still_running());
    terminal.type("4\n");
    EXPECT_TRUE(
        terminal.expect("CICLO RIPETI CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': 10"));
    EXPECT_EQ(terminal.exit_status(), 0);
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
    EXPECT_EQ(terminal.exit_status(), 0);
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
    EXPECT_EQ(terminal.exit_status(), 0);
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
        ASSERT_EQ(terminal.exit_status(), 0) << "the key did not end the pause normally";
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
        EXPECT_EQ(terminal.end_signal(), signal_number);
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
    EXPECT_EQ(terminal.exit_status(), 0);
}

TEST(Terminal, CtrlDAtAPromptEndsTheProgram)
{
    Terminal terminal("somma_successione");
    ASSERT_TRUE(terminal.expect(size_prompt));
    terminal.type("2\n");
    ASSERT_TRUE(terminal.expect(value_prompt));
    terminal.type("\x04");
    EXPECT_EQ(terminal.exit_status(), 0);
    EXPECT_EQ(terminal.rest().find("SOMMA"), std::string::npos);
}

TEST(Terminal, NoPauseWhenInputIsAPipe)
{
    Terminal terminal("ricerca_zero", true);
    terminal.pipe_in("1\n5\n");
    terminal.close_pipe();
    ASSERT_TRUE(terminal.expect("La SOMMA dei valori della SUCCESSIONE e: 5\r\n\r\n"));
    EXPECT_EQ(terminal.exit_status(), 0);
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
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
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
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_TRUE(outcome.out.ends_with("CICLO RIPETI DECRESCENTE: La somma richiesta e': 15"));
}

} // namespace
