// The final pause at a terminal, in the situations a user meets it: keys of every shape, whole and
// in pieces; keys typed ahead of it and the moment its prompt appears; a terminal left
// non-blocking by an earlier program; signals caught during it, blocked or ignored by whoever
// started the program, a stop by job control and fg; the terminal closed; and standard input or
// output somewhere else than the terminal the key comes from.
#include "messages.h"
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using testing_support::in_shell;
using testing_support::Programs;
using testing_support::PseudoTerminal;
using testing_support::same_modes;

using messages::next_prompt;
using messages::pause_prompt;

const std::string report = testing_support::as_on_terminal(messages::sum_report("0"));

std::vector<std::string> fino_a_zero() { return Programs::current().command("fino_a_zero"); }

// What the keyboard side sees after the program: the shell reads one line, typed once the pause
// has ended, and shows it in brackets. Bytes of the key left behind by the pause would show there.
const char* const then_read_a_line = "\"$@\"; IFS= read -r line; printf '[%s]' \"$line\"";

struct Key {
    const char* name;
    std::vector<std::string> pieces; // typed one after another, a few milliseconds apart
    // Escape alone: the pause waits a moment for the rest of a sequence that may follow.
    bool waits_for_more = false;
};

// Every shape of key a terminal sends, whole and in pieces: one byte of each kind, escape
// sequences whose final byte is at either end of its range, ESC and one byte (Alt and a letter),
// and UTF-8 characters of 2, 3 and 4 bytes whose first byte is at either end of its length's range.
const Key keys[] = {
    {"a letter", {"x"}},
    {"Enter", {"\r"}},
    {"blank", {" "}},
    {"Ctrl-C", {"\x03"}},
    {"Ctrl-Z", {"\x1a"}},
    {"Ctrl-\\", {"\x1c"}},
    {"Ctrl-D", {"\x04"}},
    {"Ctrl-S", {"\x13"}},
    {"Ctrl-Q", {"\x11"}},
    {"Ctrl-V", {"\x16"}},
    {"Backspace", {"\x7f"}},
    {"Escape", {"\x1b"}, true},
    {"up arrow", {"\x1b[A"}},
    {"F1", {"\x1bOP"}},
    {"F5", {"\x1b[15~"}},
    {"Shift+Insert, final byte @", {"\x1b[2@"}},
    {"Insert, final byte ~", {"\x1b[2~"}},
    {"Alt+x", {"\x1bx"}},
    {"e grave, UTF-8", {"\xc3\xa8"}},
    {"euro sign, UTF-8", {"\xe2\x82\xac"}},
    {"up arrow in pieces", {"\x1b", "[", "A"}},
    {"F5 in pieces", {"\x1b[", "15", "~"}},
    {"F1 in pieces", {"\x1b", "OP"}},
    {"F1 byte by byte", {"\x1b", "O", "P"}},
    {"Shift+Insert in pieces", {"\x1b[", "2", "@"}},
    {"Insert in pieces", {"\x1b[2", "~"}},
    {"Alt+x in pieces", {"\x1b", "x"}},
    {"e grave in pieces", {"\xc3", "\xa8"}},
    {"euro sign in pieces", {"\xe2", "\x82", "\xac"}},
    {"U+0080, first of 2 bytes, in pieces", {"\xc2", "\x80"}},
    {"U+07FF, last of 2 bytes, in pieces", {"\xdf", "\xbf"}},
    {"U+0800, first of 3 bytes, in pieces", {"\xe0", "\xa0", "\x80"}},
    {"U+FFFD, near the last of 3 bytes, in pieces", {"\xef", "\xbf", "\xbd"}},
    {"U+10000, first of 4 bytes, in pieces", {"\xf0", "\x90", "\x80", "\x80"}},
    {"U+10FFFF, last of 4 bytes, in pieces", {"\xf4", "\x8f", "\xbf", "\xbf"}},
    {"U+1F600, 4 bytes at once", {"\xf0\x9f\x98\x80"}},
};

// How long the pause waits for the rest of a key that has begun. A pause that waits so long after
// a whole key has taken it for the start of a longer one: a line typed at once after it is lost.
constexpr auto rest_of_key_wait = 100ms;

// Types the key at the pause: how long after its first byte the pause ended, and what then reached
// a line typed after it. Fails the test if the pause did not end, or echoed the key.
struct KeyAtThePause {
    std::chrono::milliseconds took{0};
    std::string line_read;
};

KeyAtThePause type_at_the_pause(const Key& key)
{
    KeyAtThePause seen;
    PseudoTerminal terminal(in_shell(then_read_a_line, fino_a_zero()));
    EXPECT_TRUE(terminal.expect(next_prompt));
    const termios before = terminal.modes();
    terminal.type("0\n");
    EXPECT_TRUE(terminal.expect(report + pause_prompt));
    const auto typed = testing_support::Clock::now();
    for (std::size_t i = 0; i < key.pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(5ms);
        terminal.type(key.pieces[i]);
    }
    EXPECT_TRUE(terminal.expect("\r\n")) << "the pause did not end";
    seen.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        testing_support::Clock::now() - typed);
    // Bytes of the key that the pause did not take would come before this line.
    terminal.type("end\n");
    EXPECT_TRUE(testing_support::ended_well(terminal.end()));
    const std::string& shown = terminal.output();
    const std::size_t line_at = shown.rfind("\r\n[");
    if (line_at != std::string::npos && shown.ends_with("]"))
        seen.line_read = shown.substr(line_at + 3, shown.size() - line_at - 4);
    EXPECT_EQ(shown.substr(shown.find(pause_prompt)),
              pause_prompt + "\r\nend\r\n[" + seen.line_read + "]")
        << "the key was echoed";
    EXPECT_TRUE(same_modes(terminal.modes(), before));
    return seen;
}

// Any one key ends the pause at once, without echo, and takes all of its bytes with it: nothing of
// it is left for whatever reads the terminal next. A pause that ends later than the wait for the
// rest of a key mistook it for the start of a longer one; since a loaded machine may be as slow
// now and then, such a case is tried again, twice at most.
TEST(Pause, AnyKeyEndsItAtOnceAndIsTakenWhole)
{
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        KeyAtThePause seen;
        for (int attempt = 0; attempt < 3; ++attempt) {
            seen = type_at_the_pause(key);
            if (testing::Test::HasFatalFailure() || key.waits_for_more ||
                seen.took < rest_of_key_wait)
                break;
        }
        EXPECT_EQ(seen.line_read, "end")
            << "left behind: "
            << testing_support::printable(seen.line_read.substr(0, seen.line_read.find("end")));
        if (!key.waits_for_more) {
            EXPECT_LT(seen.took, rest_of_key_wait) << "the pause waited for more of a whole key";
        }
    }
}

// The processor time the process has used so far, in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // After the command's name, in parentheses: user time and system time are fields 14 and 15.
    std::getline(stat, field, ')');
    long ticks = 0;
    for (int i = 3; i <= 15 && stat >> field; ++i)
        if (i >= 14)
            ticks += std::stol(field);
    return ticks;
}

// Whether the signal has been taken off the process's pending set: delivered, or caught.
bool pending(pid_t pid, int signal_number)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long long set = 0;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
            set |= std::stoull(line.substr(7), nullptr, 16);
    return (set >> (signal_number - 1) & 1) != 0;
}

// Sends the signal and waits until the program has taken it (its handler has run): a wait it
// interrupted has ended with EINTR by then.
void signal_and_wait_until_taken(const PseudoTerminal& terminal, int signal_number)
{
    terminal.send_signal(signal_number);
    const auto deadline = testing_support::Clock::now() + 10s;
    while (pending(terminal.pid(), signal_number) && testing_support::Clock::now() < deadline)
        std::this_thread::yield();
}

// How many bytes the process has read so far, from anything.
long long bytes_read(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:"))
            return std::stoll(line.substr(6));
    return -1;
}

// Types the keys and waits until the program has read them.
bool type_and_wait_until_read(PseudoTerminal& terminal, std::string_view keys)
{
    const long long before = bytes_read(terminal.pid());
    terminal.type(keys);
    const auto deadline = testing_support::Clock::now() + 10s;
    while (bytes_read(terminal.pid()) < before + static_cast<long long>(keys.size()))
        if (testing_support::Clock::now() >= deadline)
            return false;
    return true;
}

void make_non_blocking(const char*) { fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK); }

// An earlier program left the terminal non-blocking (the flag belongs to the terminal's open
// file, which the shell and the program share): the pause waits for the key all the same, and
// waits without using the processor. A signal that the program catches and goes on after
// (SIGCONT, as fg sends) interrupts that wait, which must go on: a retry that read the
// interruption's EINTR, left in errno, as the outcome of the wait that then succeeded would spin.
TEST(Pause, WaitsOnATerminalLeftNonBlocking)
{
    PseudoTerminal terminal(fino_a_zero(), make_non_blocking);
    ASSERT_TRUE(terminal.expect(next_prompt));
    terminal.type("0\n");
    ASSERT_TRUE(terminal.expect(report + pause_prompt));
    const long ticks_before = cpu_ticks(terminal.pid());
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(terminal.end(0ms).timed_out) << "the pause ended with no key";
    signal_and_wait_until_taken(terminal, SIGCONT);
    terminal.type("x");
    const auto outcome = terminal.end();
    EXPECT_TRUE(testing_support::ended_well(outcome));
    EXPECT_LT(cpu_ticks(terminal.pid()) - ticks_before, sysconf(_SC_CLK_TCK) / 10)
        << "it spins while it waits";
    EXPECT_EQ(terminal.rest(), "\r\n");
}

// While the pause waits for the rest of a key: a caught signal, after which the rest comes; or
// the terminal closed (its window closed, the hang-up ignored by nohup), after which nothing can
// come. Either way the pause ends, at once and without spinning, though errno still tells of an
// earlier interruption or of a read that had to wait.
TEST(Pause, EndsWhateverInterruptsTheRestOfAKey)
{
    for (const bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "terminal closed" : "SIGCONT, then the rest of the key");
        PseudoTerminal terminal(fino_a_zero(), [](const char* path) {
            make_non_blocking(path);
            signal(SIGHUP, SIG_IGN);
        });
        ASSERT_TRUE(terminal.expect(next_prompt));
        terminal.type("0\n");
        ASSERT_TRUE(terminal.expect(report + pause_prompt));
        const long ticks_before = cpu_ticks(terminal.pid());
        ASSERT_TRUE(type_and_wait_until_read(terminal, "\x1b"));
        if (hang_up) {
            terminal.hang_up();
        } else {
            signal_and_wait_until_taken(terminal, SIGCONT);
            terminal.type("[A");
        }
        const auto outcome = terminal.end(5s);
        EXPECT_TRUE(testing_support::ended_well(outcome));
        EXPECT_LT(cpu_ticks(terminal.pid()) - ticks_before, sysconf(_SC_CLK_TCK) / 10)
            << "it spins";
    }
}

// Whoever started the program blocked SIGTERM (a service manager, a script about to clean up):
// it stays blocked through the pause and after it. Sent during the pause, it waits, and the
// program ends by itself once a key ends the pause.
TEST(Pause, ASignalBlockedBeforehandStaysBlocked)
{
    PseudoTerminal terminal(fino_a_zero(), [](const char*) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
    });
    ASSERT_TRUE(terminal.expect(next_prompt));
    terminal.type("0\n");
    ASSERT_TRUE(terminal.expect(report + pause_prompt));
    terminal.send_signal(SIGTERM);
    EXPECT_TRUE(pending(terminal.pid(), SIGTERM)) << "the pause let the blocked signal in";
    terminal.type("x");
    const auto outcome = terminal.end();
    EXPECT_TRUE(testing_support::ended_well(outcome));
}

// The pause waits for a key however long it takes, and then puts the terminal back.
TEST(Pause, WaitsForAKeyAndRestoresTheTerminal)
{
    PseudoTerminal terminal(fino_a_zero());
    ASSERT_TRUE(terminal.expect(next_prompt));
    const termios before = terminal.modes();
    terminal.type("0\n");
    ASSERT_TRUE(terminal.expect(report + pause_prompt));
    EXPECT_TRUE(terminal.end(300ms).timed_out) << "the pause ended with no key";
    terminal.type("x");
    EXPECT_TRUE(testing_support::ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest(), "\r\n"); // the key is not echoed; the line is ended
    EXPECT_TRUE(same_modes(terminal.modes(), before));
}

// Keys typed while the program was still busy (the rest of an answer's line, whole lines) do not
// end the pause: the next key does, and nothing of those reaches the shell either.
TEST(Pause, KeysTypedBeforeItDoNotEndIt)
{
    PseudoTerminal terminal(
        in_shell(then_read_a_line, Programs::current().command("somma_successione")));
    ASSERT_TRUE(terminal.expect(messages::size_prompt));
    terminal.type("1\n");
    ASSERT_TRUE(terminal.expect(messages::value_prompt));
    terminal.type("2 extra\nmore\n");
    ASSERT_TRUE(terminal.expect(pause_prompt));
    terminal.type("x");
    ASSERT_TRUE(terminal.expect("\r\n"));
    terminal.type("end\n");
    EXPECT_TRUE(testing_support::ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest(), "end\r\n[end]") << "a key typed ahead ended the pause";
}

// A key pressed the moment the pause's prompt is on screen must find the terminal already set for
// the pause: a Ctrl-C that met it with its signal keys still on would kill the program, and a
// plain key would be echoed. Many fresh runs, since the gap, if there is one, is short; and the
// same with the program slowed down after each change of the terminal's modes (slow_terminal,
// preloaded), as a loaded machine would be, where a gap would be hit every time.
void press_ctrl_c_as_the_pause_appears(const std::vector<std::string>& command, int runs)
{
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PseudoTerminal terminal(command);
        ASSERT_TRUE(terminal.expect(next_prompt));
        const termios before = terminal.modes();
        terminal.type("0\n");
        ASSERT_TRUE(terminal.expect(pause_prompt));
        terminal.type("\x03");
        ASSERT_TRUE(testing_support::ended_well(terminal.end()))
            << "the key did not end the pause normally";
        EXPECT_EQ(terminal.rest(), "\r\n"); // not echoed
        EXPECT_TRUE(same_modes(terminal.modes(), before));
    }
}

TEST(Pause, AKeyPressedAsItAppearsEndsIt) { press_ctrl_c_as_the_pause_appears(fino_a_zero(), 30); }

// The library goes into the program, not into a launcher: under qemu-user through the variable
// that qemu sets in the emulated program's environment.
TEST(Pause, AKeyPressedAsItAppearsEndsItOnASlowMachine)
{
    const std::string preload = std::string("LD_PRELOAD=") + SLOW_TERMINAL;
    std::vector<std::string> command{
        "/usr/bin/env", Programs::current().launcher.empty() ? preload : "QEMU_SET_ENV=" + preload};
    // AddressSanitizer wants to be the first library loaded, which a preloaded one comes before.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    command.push_back(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                      ":verify_asan_link_order=0");
    for (const std::string& word : fino_a_zero())
        command.push_back(word);
    press_ctrl_c_as_the_pause_appears(command, 5);
}

// A signal from outside during the pause still ends the program the way the signal says, and
// the terminal is left as it was, with its echo back on.
TEST(Pause, ASignalDuringItLeavesTheTerminalAsItWas)
{
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        PseudoTerminal terminal(fino_a_zero());
        ASSERT_TRUE(terminal.expect(next_prompt));
        const termios before = terminal.modes();
        terminal.type("0\n");
        ASSERT_TRUE(terminal.expect(pause_prompt));
        terminal.send_signal(signal_number);
        EXPECT_EQ(terminal.end().signal, signal_number);
        EXPECT_TRUE(same_modes(terminal.modes(), before));
    }
}

// nohup starts the program with hang-ups ignored; the pause must not make them end it.
TEST(Pause, AHangUpIgnoredBeforehandStaysIgnored)
{
    PseudoTerminal terminal(fino_a_zero(), [](const char*) { signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(terminal.expect(next_prompt));
    terminal.type("0\n");
    ASSERT_TRUE(terminal.expect(report + pause_prompt));
    terminal.send_signal(SIGHUP);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(terminal.end(0ms).timed_out) << "the hang-up ended the program";
    terminal.type("x");
    const auto outcome = terminal.end();
    EXPECT_TRUE(testing_support::ended_well(outcome));
}

// A shell with job control runs the program; the test stops it during the pause and the user
// types fg. Bash (without line editing) puts its own modes back on the terminal when a job
// stops; dash does not, so there the terminal shows what the program left while stopped.
struct Stop {
    const char* shell;
    int signal_number;
};

const Stop stops[] = {
    {"bash", SIGTSTP},
    {"bash", SIGSTOP},
    {"dash", SIGTSTP},
    {"dash", SIGSTOP},
};

// An interactive shell, its prompt "sh$ ".
std::vector<std::string> interactive(const std::string& shell)
{
    if (shell == "bash")
        return {"/usr/bin/env", "PS1=sh$ ", "bash", "--norc", "--noprofile", "--noediting", "-i"};
    return {"/usr/bin/env", "PS1=sh$ ", "dash", "-i"};
}

bool pause_modes(const termios& modes) { return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0; }

TEST(Pause, IsSetAgainAfterAStopAndFg)
{
    for (const Stop& stop : stops) {
        SCOPED_TRACE(std::string(stop.shell) + ", " + strsignal(stop.signal_number));
        // The command's words reach the shell in the environment, whatever bytes they hold.
        std::vector<std::string> shell = interactive(stop.shell);
        std::string typed;
        for (const std::string& word : fino_a_zero()) {
            const std::string name = "WORD" + std::to_string(typed.size());
            shell.insert(shell.begin() + 1, name);
            shell[1].append("=").append(word);
            typed += "\"$" + name + "\" ";
        }
        PseudoTerminal terminal(shell);
        ASSERT_TRUE(terminal.expect("sh$ "));
        const termios user_modes = terminal.modes();
        terminal.type(typed + "\n");
        ASSERT_TRUE(terminal.expect(next_prompt));
        terminal.type("0\n");
        ASSERT_TRUE(terminal.expect(report + pause_prompt));
        ASSERT_TRUE(pause_modes(terminal.modes()));

        // The program's process group is the terminal's foreground one.
        const pid_t job = tcgetpgrp(terminal.keyboard());
        kill(-job, stop.signal_number);
        ASSERT_TRUE(terminal.expect("Stopped"));
        ASSERT_TRUE(terminal.expect("sh$ "));
        if (stop.signal_number == SIGTSTP) { // SIGSTOP cannot be caught
            EXPECT_TRUE(same_modes(terminal.modes(), user_modes))
                << "stopped with the pause's modes on the terminal";
        }

        terminal.type("fg\n");
        const auto deadline = testing_support::Clock::now() + 5s;
        while (!pause_modes(terminal.modes()) && testing_support::Clock::now() < deadline)
            terminal.read_some(testing_support::Clock::now() + 1ms);
        EXPECT_TRUE(pause_modes(terminal.modes())) << "continued without the pause's modes";
        terminal.rest(); // what the shell wrote as it brought the job back
        const std::size_t before_key = terminal.output().size();
        terminal.type("x");
        ASSERT_TRUE(terminal.expect("sh$ ", 3s)) << "one key did not end the pause";
        EXPECT_EQ(terminal.output().substr(before_key), "\r\nsh$ ") << "the key was echoed";
        EXPECT_TRUE(same_modes(terminal.modes(), user_modes));
        terminal.type("exit\n");
        EXPECT_TRUE(terminal.end().exited);
    }
}

// Standard output not a terminal (a file): nobody sees a prompt there, so there is no pause,
// and nothing of it is in the file. (somma_successione keeps what was typed ahead.)
TEST(Pause, NoneWhenOutputIsAFile)
{
    char path[] = "/tmp/pause_test_out_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    PseudoTerminal terminal(Programs::current().command("somma_successione"),
                            [file](const char*) { dup2(file, 1); });
    close(file);
    terminal.type("1\n5\n");
    const auto outcome = terminal.end();
    EXPECT_TRUE(testing_support::ended_well(outcome)) << "it waited";
    std::ifstream written(path);
    const std::string text{std::istreambuf_iterator<char>(written), {}};
    unlink(path);
    EXPECT_EQ(text, messages::size_prompt + messages::value_prompt + messages::sum_line("5"));
}

// Standard input a pipe: no key can come from it, so there is no pause.
TEST(Pause, NoneWhenInputIsAPipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PseudoTerminal terminal(Programs::current().command("ricerca_zero"), [ends](const char*) {
        dup2(ends[0], 0);
        close(ends[0]);
        close(ends[1]);
    });
    close(ends[0]);
    ASSERT_EQ(write(ends[1], "1\n5\n", 4), 4);
    close(ends[1]);
    ASSERT_TRUE(terminal.expect(testing_support::as_on_terminal(messages::sum_report("5"))));
    EXPECT_TRUE(testing_support::ended_well(terminal.end()));
    EXPECT_EQ(terminal.rest(), "");
}

// Standard output the same terminal, opened again for writing only: the key is still read from
// standard input, and the pause is as usual.
TEST(Pause, OutputTheSameTerminalOpenedForWritingOnly)
{
    PseudoTerminal terminal(fino_a_zero(), [](const char* path) {
        const int write_only = open(path, O_WRONLY);
        dup2(write_only, 1);
        close(write_only);
    });
    ASSERT_TRUE(terminal.expect(next_prompt));
    const termios before = terminal.modes();
    terminal.type("0\n");
    ASSERT_TRUE(terminal.expect(report + pause_prompt));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(terminal.end(0ms).timed_out) << "the pause ended with no key";
    terminal.type("x");
    const auto outcome = terminal.end();
    EXPECT_TRUE(testing_support::ended_well(outcome));
    EXPECT_EQ(terminal.rest(), "\r\n");
    EXPECT_TRUE(same_modes(terminal.modes(), before));
}

// Standard input and output on two different terminals, with modes of their own: the prompt
// goes to the one; the key comes from the other, whose modes the pause sets and puts back, whose
// keys typed ahead it drops, and whose rest of a key it waits for. Gives how long after the key's
// first byte the pause ended.
std::chrono::milliseconds pause_on_two_terminals()
{
    int screen = -1;
    int screen_terminal = -1;
    EXPECT_EQ(openpty(&screen, &screen_terminal, nullptr, nullptr, nullptr), 0);
    termios screen_modes{};
    tcgetattr(screen, &screen_modes);
    screen_modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    screen_modes.c_cc[VERASE] = '\b';
    tcsetattr(screen, TCSANOW, &screen_modes);
    PseudoTerminal keyboard(in_shell(then_read_a_line, fino_a_zero()),
                            [screen_terminal](const char*) { dup2(screen_terminal, 1); });
    close(screen_terminal);
    std::string shown;
    const auto read_screen_until = [&](const std::string& text) {
        for (pollfd ready{screen, POLLIN, 0};
             shown.find(text) == std::string::npos && poll(&ready, 1, 10'000) == 1;) {
            char chunk[4096];
            const ssize_t got = read(screen, chunk, sizeof chunk);
            if (got <= 0)
                break;
            shown.append(chunk, static_cast<std::size_t>(got));
        }
        return shown.find(text) != std::string::npos;
    };
    EXPECT_TRUE(read_screen_until(next_prompt));
    const termios before = keyboard.modes();
    keyboard.type("0\nx"); // the x typed ahead of the pause
    EXPECT_TRUE(read_screen_until(pause_prompt));
    EXPECT_TRUE(pause_modes(keyboard.modes())) << "the pause set another terminal";
    const auto typed = testing_support::Clock::now();
    keyboard.type("\x1b");
    std::this_thread::sleep_for(5ms);
    keyboard.type("[A");
    EXPECT_TRUE(read_screen_until(pause_prompt + "\r\n")) << "the pause did not end";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        testing_support::Clock::now() - typed);
    keyboard.type("end\n");
    EXPECT_TRUE(testing_support::ended_well(keyboard.end()));
    EXPECT_TRUE(read_screen_until("]"));
    EXPECT_EQ(shown.substr(shown.find(pause_prompt)), pause_prompt + "\r\n[end]")
        << "left behind for the shell, or the key typed ahead ended the pause";
    EXPECT_TRUE(same_modes(keyboard.modes(), before));
    termios screen_after{};
    tcgetattr(screen, &screen_after);
    EXPECT_TRUE(same_modes(screen_after, screen_modes)) << "the pause changed the other terminal";
    EXPECT_EQ(keyboard.rest(), "0\r\nxend\r\n") << "only what was typed before the pause is echoed";
    close(screen);
    return took;
}

// A loaded machine may now and then be as slow as the wait for the rest of a key: tried again,
// twice at most, before the pause is taken to have waited on the wrong terminal.
TEST(Pause, InputAndOutputOnTwoTerminals)
{
    std::chrono::milliseconds took{};
    for (int attempt = 0; attempt < 3 && !testing::Test::HasFailure(); ++attempt)
        if ((took = pause_on_two_terminals()) < rest_of_key_wait)
            break;
    EXPECT_LT(took, rest_of_key_wait) << "it waited for the rest of the key elsewhere";
}

} // namespace
