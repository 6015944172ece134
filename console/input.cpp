// The program's standard input (input.h).
#include "input.h"

#include "output.h"
#include "platform.h"

namespace console::input
{

namespace
{
// Zero-initialised, and one byte longer than a read: the byte after the input, which is not white
// space, ends the fast scan's skip of white space. Its pages are mapped only as reads reach them.
constinit char bytes[(1 << 16) + 1]{};
} // namespace

constinit StandardInput standard_input;

bool StandardInput::refill()
{
    if (ended_)
        return false;
    last_ = last_taken();
    // When the program is about to wait, what it said must be visible first. When the input is
    // already there, nobody waits for the output: it keeps filling its buffer, so that a long
    // piped run costs one write call per full buffer.
    if (!platform::input_waiting())
        output::flush();
    const std::size_t got = platform::read_input(bytes, sizeof bytes - 1);
    bytes[got] = '\0';
    next_ = bytes;
    taken_from_ = bytes;
    end_ = bytes + got;
    ended_ = got == 0;
    return !ended_;
}

namespace
{
// Asked once, when first needed. A plain variable, not a function-local static: the guard of a
// local static is a part of the C++ runtime.
signed char terminal = -1;
} // namespace

bool is_terminal()
{
    if (terminal < 0)
        terminal = platform::input_is_terminal() ? 1 : 0;
    return terminal != 0;
}

void drop_typed_ahead()
{
    standard_input.drop_buffered();
    platform::drop_terminal_input();
}

void discard_pending()
{
    if (is_terminal())
        drop_typed_ahead();
    else if (!standard_input.at_line_start())
        take_line(standard_input);
}

} // namespace console::input
