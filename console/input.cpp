// A program's input (input.h), and the programs' standard input on top of it.
#include "input.h"

#include "output.h"
#include "platform.h"

namespace console::input
{

bool Input::refill()
{
    if (ended_)
        return false;
    last_ = last_taken();
    const std::size_t got = fill_(context_, buffer_, capacity_);
    buffer_[got] = '\0';
    next_ = buffer_;
    taken_from_ = buffer_;
    end_ = buffer_ + got;
    ended_ = got == 0;
    return !ended_;
}

namespace
{

// Zero-initialised, and one byte longer than a read (see Input). Its pages are mapped only as
// reads reach them.
constinit char standard_input_bytes[read_size + 1]{};

std::size_t read_standard_input(void*, char* buffer, std::size_t capacity)
{
    // When the program is about to wait, what it said must be visible first. When the input is
    // already there, nobody waits for the output: it keeps filling its buffer, so that a long
    // piped run costs one write call per full buffer.
    if (!platform::input_waiting())
        output::flush();
    return platform::read_input(buffer, capacity);
}

// Asked once, when first needed. A plain variable, not a function-local static: the guard of a
// local static is a part of the C++ runtime.
signed char terminal = -1;

} // namespace

constinit Input standard_input(read_standard_input, nullptr, standard_input_bytes, read_size);

bool is_terminal()
{
    if (terminal < 0)
        terminal = platform::input_is_terminal() ? 1 : 0;
    return terminal != 0;
}

void discard_typed_ahead()
{
    standard_input.discard_buffered();
    platform::discard_terminal_input();
}

void discard_pending()
{
    if (is_terminal())
        discard_typed_ahead();
    else
        standard_input.discard_rest_of_line();
}

} // namespace console::input
