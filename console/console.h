// What the five programs use of the console: questions that read one integer, buffered output,
// an exact sum, and the final pause.
//
// Output is buffered and written out only when the program is about to wait for input, before the
// final pause, when the buffer is full, and at exit: a prompt is always on screen (or in the pipe)
// before the program waits, and a long piped run costs one write call per buffer of output.
#pragma once

#include <cstdint>
#include <string_view>

namespace console
{

// Writes text, or a number in plain decimal ("-12", "0", "15"), to standard output.
void write(std::string_view text);
void write(std::int64_t number);

// Writes the prompt and reads one decimal integer after it, the way "%d" reads: white space is
// skipped, then an optional sign and digits are taken; what follows stays pending for the next
// read. A bad entry (no digit where a number must start, or a number outside the 32-bit range) is
// dropped with the rest of its line and the prompt is written again. At the end of input the
// program ends at once with exit status 0.
std::int32_t ask(std::string_view prompt);

// Like ask, but between the prompt and every read it discards what was typed ahead, so that the
// entry comes from a line typed after the prompt. On a terminal that is all pending input; from a
// pipe or a file it is the rest of the line already started, so each input line stands for one
// answer.
std::int32_t ask_fresh(std::string_view prompt);

// Keeps the console window open until the user presses a key; then returns. Keys typed before the
// call do not count. On Windows this is the command processor's PAUSE, always, as for any Windows
// program: from a pipe or a file it takes its key there or meets the end of the input. Elsewhere a
// stand-in writes Windows' prompt and waits, and does nothing when nobody is there to press a key
// (input or output is not a terminal).
void pause();

// A sum of 32-bit entries that stays exact however many are added: a 128-bit two's complement
// number kept in two words, since a count of entries that has no bound can outgrow 64 bits.
class Total
{
  public:
    constexpr Total(std::int64_t start = 0)
        : low_(static_cast<std::uint64_t>(start)), high_(start < 0 ? ~std::uint64_t{0} : 0)
    {
    }
    constexpr Total& operator+=(std::int32_t value)
    {
        const auto addend = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        const std::uint64_t before = low_;
        low_ += addend;
        high_ += (value < 0 ? ~std::uint64_t{0} : 0) + (low_ < before ? 1 : 0);
        return *this;
    }
    // The two words of the two's complement number, high and low.
    constexpr std::uint64_t high() const { return high_; }
    constexpr std::uint64_t low() const { return low_; }

  private:
    std::uint64_t low_;
    std::uint64_t high_;
};
void write(const Total& total);

} // namespace console
