// The integer entry over a caller's bytes, without a console: the seam through which the tests
// and the fuzzer try the grammar that the programs read their standard input with.
#pragma once

#include "entry.h"

#include <cstddef>
#include <cstdint>

namespace console
{

// A source fills up to `capacity` bytes and returns how many; 0 means the input ended.
class Reader
{
  public:
    using Fill = std::size_t (*)(void* context, char* buffer, std::size_t capacity);
    constexpr Reader(Fill fill, void* context, char* buffer, std::size_t capacity)
        : fill_(fill), context_(context), buffer_(buffer), capacity_(capacity)
    {
    }

    // The next byte without taking it, or -1 at the end of input.
    int peek()
    {
        if (next_ == end_ && !refill())
            return -1;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    void take() { last_ = buffer_[next_++]; }

    // Whether the last byte taken was a line break; also true before anything was taken.
    bool at_line_start() const { return last_ == '\n'; }
    // Forgets what has been received and not yet taken.
    void drop_buffered() { next_ = end_; }

  private:
    bool refill();

    Fill fill_;
    void* context_;
    char* buffer_;
    std::size_t capacity_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    char last_ = '\n';
};

// Reads one entry, as take_integer does (entry.h).
Entry read_integer(Reader& in, std::int32_t& value);

// Takes everything up to and including the next line break; false if the input ended first.
bool drop_line(Reader& in);

} // namespace console
