// A program's input: bytes from a fill function, kept in a buffer that the integer entry reads
// from, in place through the fast scan of entry_fast.h where it can and byte by byte through the
// grammar of entry.h where it cannot, and the input discard. The one input class: the programs
// read their standard input through it, and the tests and the fuzzer their own bytes, from a fill
// function of their own, so that its refills, its line start across them and its discard are tried
// as the programs run them.
#pragma once

#include "entry.h"
#include "entry_fast.h"

#include <cstddef>
#include <cstdint>

namespace console::input
{

// Fills up to `capacity` bytes of `buffer` and says how many; 0 means that the input has ended.
using Fill = std::size_t (*)(void* context, char* buffer, std::size_t capacity);

// The operations of a Source (entry.h) over what a fill function gives.
class Input
{
  public:
    // `buffer` has room for capacity + 1 bytes: after what a fill gave comes a byte that is not
    // white space, where the fast scan's skip of white space stops.
    constexpr Input(Fill fill, void* context, char* buffer, std::size_t capacity)
        : fill_(fill), context_(context), buffer_(buffer), capacity_(capacity)
    {
    }

    int peek()
    {
        if (next_ == end_ && !refill())
            return -1;
        return static_cast<unsigned char>(*next_);
    }
    void take() { ++next_; }

    // Whether the last byte taken was a line break; also true before anything was taken.
    bool at_line_start() const { return last_taken() == '\n'; }
    // Forgets what has been received and not yet taken.
    void discard_buffered()
    {
        last_ = last_taken();
        next_ = end_;
        taken_from_ = end_;
    }
    // The input discard from a pipe or a file: the rest of the line already begun, if any.
    void discard_rest_of_line()
    {
        if (!at_line_start())
            take_line(*this);
    }

    // Reads one entry, as take_integer (entry.h) does: the fast scan takes it in place if it is
    // plain and wholly buffered, the grammar otherwise.
    Entry read_integer(std::int32_t& value)
    {
        return scan_in_place(value) ? Entry::number : take_integer(*this, value);
    }
    // The fast scan alone: takes the next entry, as take_integer would, if it is plain and wholly
    // buffered; otherwise takes nothing and says so.
    [[gnu::always_inline]] bool scan_in_place(std::int32_t& value)
    {
        const char* const after = scan_plain_entry(next_, end_, value);
        if (after == nullptr)
            return false;
        next_ = after;
        return true;
    }

  private:
    // The byte before next_, unless nothing was taken since the buffer was filled or discarded:
    // then the one remembered from before.
    char last_taken() const { return next_ != taken_from_ ? next_[-1] : last_; }
    bool refill();

    // Before the first fill, an empty buffer that ends in a byte that is not white space.
    static constexpr char nothing_read[1] = {'\0'};
    Fill fill_;
    void* context_;
    char* buffer_;
    std::size_t capacity_;
    const char* next_ = nothing_read;
    const char* end_ = nothing_read;
    const char* taken_from_ = nothing_read;
    char last_ = '\n';
    bool ended_ = false;
};

// How much of standard input one read asks for.
inline constexpr std::size_t read_size = std::size_t{1} << 16;

// The programs' standard input, read_size bytes at most at a time; before a read that may wait,
// what the program wrote is written out.
extern Input standard_input;

// The input discard of ask_fresh: at a terminal everything typed so far, from a pipe or a file the
// rest of the line already begun.
void discard_pending();

// At a terminal, forgets everything typed so far: what was read and what the terminal holds.
void discard_typed_ahead();

// Whether standard input is an interactive console; asked once.
bool is_terminal();

} // namespace console::input
