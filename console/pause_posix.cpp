// The final pause on POSIX systems (platform.h's wait_for_key), which have no PAUSE command: the
// prompt Windows writes (pause_prompt), and one key press read with the terminal set so that any
// key ends it.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console::platform
{

namespace
{

// The terminal's modes as the user had them, and as the pause sets them: non-canonical, without
// echo, signal keys, flow control or literal-next, so that any key at all, Ctrl-C included, is
// read at once. Kept here for the signal handlers below.
termios user_modes;
termios pause_modes;

// Only in the foreground: a program continued in the background would set the terminal under
// the shell that now reads from it.
void set_pause_modes()
{
    if (tcgetpgrp(0) == getpgrp())
        tcsetattr(0, TCSANOW, &pause_modes);
}

// How the pause catches a signal: every other signal blocked while its handler runs.
struct sigaction caught_by(void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    return action;
}

// A signal from outside (a hang-up, kill) during the pause ends the program as the signal says,
// with the terminal put back first.
extern "C" void restore_terminal_and_end(int signal_number)
{
    tcsetattr(0, TCSANOW, &user_modes);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered with its default action once this handler returns
}

// A stop from outside, kill -TSTP (during the pause Ctrl-Z is a key like any other): the terminal
// is as the user had it while the program is stopped. Once it is continued, continue_pause sets
// the pause's modes again.
extern "C" void restore_terminal_and_stop(int signal_number)
{
    const int saved_errno = errno;
    tcsetattr(0, TCSANOW, &user_modes);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // pending, as every signal is blocked while this handler runs
    sigset_t stop{};
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // stopped here until continued
    const struct sigaction again = caught_by(restore_terminal_and_stop);
    sigaction(signal_number, &again, nullptr);
    // Also where the stop never came: a process group that no shell controls is not stopped.
    set_pause_modes();
    errno = saved_errno;
}

// Continued after a stop, whichever signal stopped it (SIGSTOP cannot be caught): the shell has
// put its own modes on the terminal meanwhile.
extern "C" void continue_pause(int)
{
    const int saved_errno = errno;
    set_pause_modes();
    errno = saved_errno;
}

struct Catch {
    int signal_number;
    void (*handler)(int);
};
constexpr Catch caught[] = {
    {SIGHUP, restore_terminal_and_end},   {SIGINT, restore_terminal_and_end},
    {SIGQUIT, restore_terminal_and_end},  {SIGTERM, restore_terminal_and_end},
    {SIGTSTP, restore_terminal_and_stop}, {SIGCONT, continue_pause},
};
struct sigaction actions_before_pause[std::size(caught)];

void catch_signals()
{
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        const struct sigaction action = caught_by(caught[i].handler);
        sigaction(caught[i].signal_number, nullptr, &actions_before_pause[i]);
        if (actions_before_pause[i].sa_handler != SIG_IGN) // nohup's SIGHUP stays ignored
            sigaction(caught[i].signal_number, &action, nullptr);
    }
}

// The terminal put back as the user had it, with the pending input discarded, and the signals as
// they were. None of the handlers may run in between and set the pause's modes again.
void restore_terminal_and_release_signals()
{
    sigset_t all{};
    sigset_t before{};
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    tcsetattr(0, TCSAFLUSH, &user_modes);
    for (std::size_t i = 0; i < std::size(caught); ++i)
        sigaction(caught[i].signal_number, &actions_before_pause[i], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Whether the bytes read make a whole key: one byte, a UTF-8 character, or an escape sequence
// (ESC [ parameters and a final byte, ESC O and a byte, ESC and a byte; ESC alone is the Escape
// key once nothing follows).
bool is_whole_key(const unsigned char* key, std::size_t length)
{
    const unsigned char first = key[0];
    if (first == 0x1b) {
        if (length == 1)
            return false;
        if (key[1] == '[')
            return length > 2 && key[length - 1] >= 0x40 && key[length - 1] <= 0x7e;
        return key[1] != 'O' || length > 2;
    }
    const std::size_t utf8_length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
    return length >= utf8_length;
}

// Reads one key: its first byte, waiting as long as it takes, then the rest of its bytes, which
// may come some milliseconds later (over a slow link, from a terminal that sends a key's bytes
// one by one), each waited for a short time at most.
void read_key()
{
    unsigned char key[16];
    if (read_input(reinterpret_cast<char*>(key), 1) == 0)
        return;
    std::size_t length = 1;
    constexpr int rest_of_key_ms = 100;
    while (length < sizeof key && !is_whole_key(key, length)) {
        pollfd ready{0, POLLIN, 0};
        const int seen = poll(&ready, 1, rest_of_key_ms);
        if (seen < 0 && errno == EINTR)
            continue;
        if (seen <= 0)
            return;
        const ssize_t got = ::read(0, key + length, 1);
        if (got > 0)
            ++length;
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return;
    }
}

} // namespace

// The terminal is set before the prompt is written: a key pressed as soon as the prompt is seen
// must find it set. Then it is put back as it was, and whatever else came with the key discarded.
void wait_for_key()
{
    if (tcgetattr(0, &user_modes) != 0)
        return;
    pause_modes = user_modes;
    pause_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    pause_modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    pause_modes.c_cc[VMIN] = 1;
    pause_modes.c_cc[VTIME] = 0;

    catch_signals();
    if (tcsetattr(0, TCSANOW, &pause_modes) == 0) {
        // Nobody sees a prompt that cannot be written: nobody to wait for.
        if (write_output(pause_prompt.data(), pause_prompt.size()))
            read_key();
    }
    restore_terminal_and_release_signals();
    (void)write_output("\n", 1);
}

} // namespace console::platform
