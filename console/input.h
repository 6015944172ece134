// The program's standard input: a buffer of 64 KiB that the integer entry reads from, byte by
// byte through the grammar of entry.h or in place through the fast scan of entry_fast.h, and the
// rules by which pending input is dropped.
#pragma once

#include "entry.h"
#include "entry_fast.h"

#include <cstddef>
#include <cstdint>

namespace console::input
{

// The operations of a Source (entry.h) over standard input.
class StandardInput
{
  public:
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
    void drop_buffered()
    {
        last_ = last_taken();
        next_ = end_;
        taken_from_ = end_;
    }

    Entry read_integer(std::int32_t& value)
    {
        return scan_in_place(value) ? Entry::number : take_integer(*this, value);
    }
    // Takes the next entry if the fast scan can, wholly from what is buffered; otherwise takes
    // nothing.
    [[gnu::always_inline]] bool scan_in_place(std::int32_t& value)
    {
        const char* const after = scan_plain_entry(next_, end_, value);
        if (after == nullptr)
            return false;
        next_ = after;
        return true;
    }

  private:
    // The byte before next_, unless nothing was taken since the buffer was filled or dropped:
    // then the one remembered from before.
    char last_taken() const { return next_ != taken_from_ ? next_[-1] : last_; }
    bool refill();

    // Before the first read, an empty buffer that ends in the byte after the input (see refill).
    static constexpr char nothing_read[1] = {'\0'};
    const char* next_ = nothing_read;
    const char* end_ = nothing_read;
    const char* taken_from_ = nothing_read;
    char last_ = '\n';
    bool ended_ = false;
};
extern StandardInput standard_input;

// The input discard of ask_fresh: at a terminal everything typed so far, from a pipe or a file the
// rest of the line already begun.
void discard_pending();

// At a terminal, forgets everything typed so far: what was read and what the terminal holds.
void drop_typed_ahead();

// Whether standard input is an interactive console; asked once.
bool is_terminal();

} // namespace console::input
