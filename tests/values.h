// Random draws from a fixed seed for the tests that generate their inputs: numbers, their texts,
// the blanks and line ends between them and bad entries. A seed gives the same draws with any
// compiler and library: mt19937_64's sequence is fixed by the standard, and every draw is made
// from it by arithmetic alone, not by a distribution, whose algorithm each library picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace testing_support
{

class Values
{
  public:
    explicit Values(std::uint64_t seed) : random_(seed) {}

    // 64 random bits.
    std::uint64_t bits() { return random_(); }
    // One of 0 to bound - 1; bound is not 0.
    std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
    // One of low to high, both included, for a range narrower than 2^64.
    std::int64_t between(std::int64_t low, std::int64_t high);
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    template <std::size_t N> const char* pick(const char* const (&choices)[N])
    {
        return choices[below(N)];
    }
    // Any byte.
    char byte() { return static_cast<char>(random_()); }

    // A value of any magnitude, the ends of the range included, with as many digits as it takes.
    std::int32_t value();
    // A value that is not 0, for the programs that stop at one.
    std::int32_t nonzero();
    // Its text: an optional plus sign before a non-negative value, and leading zeros at times.
    std::string text(std::int32_t value);
    // Blanks that may stand between two entries on a line.
    std::string blanks();
    std::string line_break() { return chance(20) ? "\r\n" : "\n"; }
    // An entry that is not a number, or a number out of range.
    std::string bad();

  private:
    std::mt19937_64 random_;
};

} // namespace testing_support
