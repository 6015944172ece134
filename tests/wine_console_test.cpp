// The Windows programs at an interactive console under Wine: each case starts `wine cmd /c
// PROGRAM.exe` on a pseudo-terminal of its own, as a user would at a Linux terminal, types on its
// keyboard side and reads what Wine's console draws there. The pipe tests never reach the console
// code of the programs (is standard input a console, emptying its input buffer); these do.
#include "messages.h"
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

namespace
{

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::ended_well;
using testing_support::Programs;

using messages::current_prompt;
using messages::next_prompt;
using messages::size_prompt;
using messages::value_prompt;

// What Wine's console shows, rebuilt from what it writes to the terminal: text, line breaks and
// the escape sequences it moves the cursor and clears with. Colours and the cursor's visibility
// change nothing that can be read, and are passed over.
class Screen
{
  public:
    void feed(std::string_view bytes)
    {
        for (const char c : bytes)
            take(c);
    }

    // The lines as they stand, each without its trailing blanks but for the cursor's line, which
    // reaches the cursor: so a prompt's closing blank shows, as the place where typing goes.
    std::string text() const
    {
        std::string all;
        for (std::size_t row = 0; row < lines_.size(); ++row) {
            std::string line = lines_[row];
            line.erase(line.find_last_not_of(' ') + 1);
            if (row == row_ && line.size() < column_)
                line.resize(column_, ' ');
            if (row > 0)
                all += '\n';
            all += line;
        }
        return all;
    }

  private:
    void take(char c)
    {
        switch (state_) {
        case State::text:
            if (c == '\x1b')
                state_ = State::escape;
            else if (c == '\r')
                column_ = 0;
            else if (c == '\n')
                move_to(row_ + 1, column_);
            else if (c == '\b')
                column_ -= column_ > 0 ? 1 : 0;
            else if (static_cast<unsigned char>(c) >= ' ')
                put(c);
            break;
        case State::escape:
            parameters_.clear();
            state_ = c == '[' ? State::csi : c == ']' ? State::osc : State::text;
            break;
        case State::csi:
            if (c >= '@' && c <= '~') {
                control(c);
                state_ = State::text;
            } else {
                parameters_ += c;
            }
            break;
        case State::osc: // a window title: up to BEL, or to ESC and its backslash
            if (c == '\a' || c == '\x1b')
                state_ = c == '\a' ? State::text : State::escape;
            break;
        }
    }

    void put(char c)
    {
        std::string& line = lines_[row_];
        if (line.size() <= column_)
            line.resize(column_ + 1, ' ');
        line[column_++] = c;
    }

    void move_to(std::size_t row, std::size_t column)
    {
        row_ = row;
        column_ = column;
        if (lines_.size() <= row_)
            lines_.resize(row_ + 1);
    }

    // The parameters of a control sequence: "12;5" is {12, 5}; one left out is 0.
    std::vector<std::size_t> numbers() const
    {
        std::vector<std::size_t> all{0};
        for (const char c : parameters_) {
            if (c == ';')
                all.push_back(0);
            else if (c >= '0' && c <= '9')
                all.back() = all.back() * 10 + static_cast<std::size_t>(c - '0');
        }
        return all;
    }

    void control(char final)
    {
        if (!parameters_.empty() && parameters_[0] == '?')
            return; // a private mode: the cursor shown or hidden
        const std::vector<std::size_t> n = numbers();
        const std::size_t count = n[0] == 0 ? 1 : n[0];
        switch (final) {
        case 'A':
            move_to(row_ > count ? row_ - count : 0, column_);
            break;
        case 'B':
            move_to(row_ + count, column_);
            break;
        case 'C':
            column_ += count;
            break;
        case 'D':
            column_ = column_ > count ? column_ - count : 0;
            break;
        case 'H':
        case 'f': // 1-based row and column
            move_to(n[0] > 0 ? n[0] - 1 : 0, n.size() > 1 && n[1] > 0 ? n[1] - 1 : 0);
            break;
        case 'K': // the line from the cursor on, up to the cursor, or whole
            if (n[0] == 0)
                lines_[row_].resize(std::min(lines_[row_].size(), column_));
            else if (n[0] == 1)
                lines_[row_].replace(0, std::min(lines_[row_].size(), column_ + 1),
                                     std::min(lines_[row_].size(), column_ + 1), ' ');
            else
                lines_[row_].clear();
            break;
        case 'J':
            if (n[0] == 2 || n[0] == 3)
                for (auto& line : lines_)
                    line.clear();
            break;
        default: // colours and the like
            break;
        }
    }

    enum class State { text, escape, csi, osc };
    State state_ = State::text;
    std::string parameters_;
    std::vector<std::string> lines_{1};
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

// The Windows path of a file, through the drive Z: that Wine maps to the Unix root.
std::string windows_path(const std::string& unix_path)
{
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string program_path(const std::string& program)
{
    const Programs& programs = Programs::current();
    return windows_path(programs.directory + "/" + program + programs.suffix);
}

// What the command processor's PAUSE writes, in the language of the Wine it runs under.
const std::string& pause_text()
{
    const std::string& text = testing_support::command_processor_pause();
    EXPECT_NE(text, "") << "the command processor's PAUSE did not run or wrote nothing";
    return text;
}

// Wine's console on a terminal of its own, with `cmd /c` and the given words running in it. The
// terminal is wide enough that no line of a dialogue wraps, and Ctrl-Z is not its suspend key (stty
// susp undef): otherwise the terminal would take it, and the console would never see it.
class Console
{
  public:
    explicit Console(const std::string& line) : Console(std::vector<std::string>{line}) {}
    explicit Console(const std::vector<std::string>& words)
        : terminal_(command_of(words), disable_suspend_key, 400, 40)
    {
    }

    // Waits until `text` is on the screen after what was matched before; false if it does not
    // come within `limit`.
    bool expect(const std::string& text, std::chrono::milliseconds limit = 20s)
    {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const std::string now = screen();
            const auto found = now.find(text, matched_);
            if (found != std::string::npos) {
                matched_ = found + text.size();
                return true;
            }
            if (!terminal_.read_some(deadline))
                return false;
        }
    }

    // Types the keys once the console reads the keyboard. Wine's console turns the terminal's own
    // line editing off when a program first reads from it; keys typed before that would be taken
    // by the terminal: echoed by it, with Enter turned into a line feed.
    void type(const std::string& keys)
    {
        const auto deadline = Clock::now() + 20s;
        while ((terminal_.modes().c_lflag & ICANON) != 0) {
            ASSERT_FALSE(terminal_.closed())
                << "nothing of Wine is left on the terminal to type to";
            ASSERT_LT(Clock::now(), deadline) << "the console did not start reading the keyboard";
            terminal_.read_some(deadline, 5ms);
        }
        terminal_.type(keys);
    }

    // Whether the process is still there, waiting, after `period`.
    bool keeps_waiting(std::chrono::milliseconds period) { return end(period).timed_out; }

    // Waits for the end of Wine's command processor: how it ended, or timed out if it is still
    // running.
    testing_support::Outcome end(std::chrono::milliseconds limit = 20s)
    {
        return terminal_.end(limit);
    }

    // The screen after the last match.
    std::string rest()
    {
        terminal_.rest();
        return screen().substr(matched_);
    }

    // What Wine's console has drawn so far.
    std::string screen() const
    {
        screen_.feed(std::string_view(terminal_.output()).substr(fed_));
        fed_ = terminal_.output().size();
        return screen_.text();
    }

  private:
    static std::vector<std::string> command_of(const std::vector<std::string>& words)
    {
        std::vector<std::string> command = Programs::current().launcher;
        command.insert(command.end(), {"cmd", "/c"});
        command.insert(command.end(), words.begin(), words.end());
        return command;
    }

    static void disable_suspend_key(const char*)
    {
        termios modes{};
        tcgetattr(0, &modes);
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(0, TCSANOW, &modes);
    }

    testing_support::PseudoTerminal terminal_;
    // Brought up to date with the terminal's output when it is looked at.
    mutable Screen screen_;
    mutable std::size_t fed_ = 0; // how much of that output the screen has taken
    std::size_t matched_ = 0;
};

// The screen, printed with a failure.
std::ostream& operator<<(std::ostream& os, const Console& console)
{
    return os << "the screen:\n" << console.screen();
}

// One line typed at once: the value is taken, the rest of the line is dropped, and so is the
// whole line typed ahead behind it; the next value comes from a line typed after the prompt.
TEST(WineConsole, RicercaZeroDropsWhatWasTypedAhead)
{
    Console console(program_path("ricerca_zero"));
    ASSERT_TRUE(console.expect(size_prompt)) << console;
    console.type("3\r");
    ASSERT_TRUE(console.expect(current_prompt)) << console;
    console.type("7 8\r9\r");
    ASSERT_TRUE(console.expect("7 8\n" + current_prompt)) << console;
    console.type("0\r");
    ASSERT_TRUE(
        console.expect("0\n" + messages::zero_at("2") + messages::sum_report("7") + pause_text()))
        << console;
    console.type("x");
    EXPECT_TRUE(ended_well(console.end())) << console;
}

// Without a discard, what is typed ahead on one line answers the prompts that follow, at once.
TEST(WineConsole, SommaSuccessioneTakesAnswersTypedAheadOnOneLine)
{
    Console console(program_path("somma_successione"));
    ASSERT_TRUE(console.expect(size_prompt)) << console;
    console.type("4\r");
    ASSERT_TRUE(console.expect(value_prompt)) << console;
    console.type("4 5 6 7\r");
    ASSERT_TRUE(console.expect("4 5 6 7\n" + value_prompt + value_prompt + value_prompt +
                               messages::sum_line("22") + pause_text()))
        << console;
    console.type("x");
    EXPECT_TRUE(ended_well(console.end())) << console;
}

// An empty line typed at a prompt is white space before the entry, not the end of the input: the
// program goes on waiting for a number, with and without the discard.
TEST(WineConsole, AnEmptyLineIsNotTheEndOfTheInput)
{
    Console summing(program_path("somma_successione"));
    ASSERT_TRUE(summing.expect(size_prompt)) << summing;
    summing.type("\r");
    EXPECT_TRUE(summing.keeps_waiting(1s)) << summing;
    summing.type("\r1\r");
    // (A prompt's closing blank is no longer on the screen once the cursor has left its line.)
    ASSERT_TRUE(summing.expect("\n1\n" + value_prompt)) << summing;
    summing.type("\r");
    EXPECT_TRUE(summing.keeps_waiting(1s)) << summing;
    summing.type("4\r");
    ASSERT_TRUE(summing.expect("4\n" + messages::sum_line("4") + pause_text())) << summing;
    summing.type("x");
    EXPECT_TRUE(ended_well(summing.end())) << summing;

    Console searching(program_path("fino_a_zero"));
    ASSERT_TRUE(searching.expect(next_prompt)) << searching;
    searching.type("\r");
    EXPECT_TRUE(searching.keeps_waiting(1s)) << searching;
    searching.type("0\r");
    // The key only once the pause is there: one typed before it would be dropped with the rest.
    ASSERT_TRUE(
        searching.expect("0\n" + messages::zero_at("1") + messages::sum_report("0") + pause_text()))
        << searching;
    searching.type("x");
    EXPECT_TRUE(ended_well(searching.end())) << searching;
}

// Keys typed while the program was not running yet, there at its first prompt, are dropped. The
// command processor's PAUSE comes first, to read from the console before the program starts:
// Wine's console starts reading the keyboard only when something first reads from it, and until
// then what is typed waits in the terminal, where no program can drop it.
TEST(WineConsole, KeysTypedBeforeTheProgramStartedAreDropped)
{
    // Words of their own, so that Wine quotes the program's path alone, should it hold a blank.
    Console console({"PAUSE", "&", program_path("ricerca_zero")});
    ASSERT_TRUE(console.expect(pause_text())) << console;
    // The key ends PAUSE; the size and the value wait in the console's input for the program.
    console.type("k2\r0\r");
    ASSERT_TRUE(console.expect(size_prompt)) << console;
    console.type("1\r");
    ASSERT_TRUE(console.expect("1\n" + current_prompt)) << console;
    console.type("4\r");
    ASSERT_TRUE(
        console.expect("4\n" + messages::no_zero + messages::sum_report("4") + pause_text()))
        << console;
    console.type("x");
    EXPECT_TRUE(ended_well(console.end())) << console;
}

// Ctrl-Z and Enter at a prompt end the input: the program stops there, without the pause, with
// status 0; after a discard too.
struct EndOfInput {
    const char* name;
    const char* program;
    std::vector<std::string> prompts; // Ctrl-Z and Enter at the last, 2 at those before
};

void PrintTo(const EndOfInput& end, std::ostream* os) { *os << end.name; }

const EndOfInput ends_of_input[] = {
    {"somma_successione_at_a_value", "somma_successione", {size_prompt, value_prompt}},
    {"ricerca_zero_after_a_discard", "ricerca_zero", {size_prompt, current_prompt}},
    {"fino_a_zero_at_the_first_value", "fino_a_zero", {next_prompt}},
};

class CtrlZTest : public ::testing::TestWithParam<EndOfInput>
{
};

TEST_P(CtrlZTest, ThenEnterEndsTheInput)
{
    const EndOfInput& end = GetParam();
    Console console(program_path(end.program));
    for (std::size_t i = 0; i < end.prompts.size(); ++i) {
        ASSERT_TRUE(console.expect(end.prompts[i])) << console;
        console.type(i + 1 < end.prompts.size() ? "2\r" : "\x1a\r");
    }
    EXPECT_TRUE(ended_well(console.end())) << console;
    const std::string rest = console.rest();
    EXPECT_EQ(rest.find("SOMMA"), std::string::npos) << console;
    EXPECT_EQ(rest.find(pause_text()), std::string::npos) << console;
}

INSTANTIATE_TEST_SUITE_P(WineConsole, CtrlZTest, ::testing::ValuesIn(ends_of_input),
                         [](const auto& info) { return std::string(info.param.name); });

// The pause waits for a key pressed after its prompt, not for one typed ahead with the last
// answer, and one key ends it.
TEST(WineConsole, PauseEndsOnOneKeyNotOnAKeyTypedAhead)
{
    Console console(program_path("fino_a_zero"));
    ASSERT_TRUE(console.expect(next_prompt)) << console;
    console.type("0\rx");
    ASSERT_TRUE(console.expect(messages::sum_report("0") + pause_text())) << console;
    EXPECT_TRUE(console.keeps_waiting(1s)) << console;
    console.type("y");
    EXPECT_TRUE(ended_well(console.end())) << console;
}

} // namespace
