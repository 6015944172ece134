// The integer entry's fast scan: the entry of nearly every line of a long piped run, read in
// place with one load of eight bytes instead of byte by byte. Its contract is take_integer's
// (entry.h) for the entries it takes; every other entry it leaves to take_integer.
#pragma once

#include "entry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include "entry_fast_sse2.h"
#define CONSOLE_DIGITS_SSE2 1
#endif

namespace console
{

// Eight bytes as one word, the first byte in the lowest bits whatever the processor's byte order.
[[gnu::always_inline]] inline std::uint64_t load_little_endian(const char* bytes)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (std::size_t i = 0; i < sizeof word; ++i)
            word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return word;
}

// What the scan needs to know of a byte, in one look: the least length of an entry that starts
// with it (one byte for a digit, two for a sign; more than is ever scanned for any other byte; 0
// for white space, which comes before an entry), and the mask that negates the magnitude of an
// entry that starts with it: all ones for a minus sign.
struct ByteKind {
    unsigned char least_length;
    signed char negate;
};
struct ByteKinds {
    ByteKind of[256];
};
inline constexpr ByteKinds byte_kinds = [] {
    ByteKinds kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool sign = c == '+' || c == '-';
        kinds.of[c].least_length = is_space(c) ? 0 : is_digit(c) ? 1 : sign ? 2 : 9;
        kinds.of[c].negate = c == '-' ? -1 : 0;
    }
    return kinds;
}();

// The value of `count` digits (1 to 7) from `digits` on, with eight bytes there to read: the
// digits moved to the top of a word with zeros below them make an eight-digit number, which is
// taken as pairs, then fours, then whole, each part kept in its own bytes. (On x86-64 the scan
// takes digits_value_sse2 instead; the fuzz target holds the two to the same answers.)
[[gnu::always_inline]] inline std::uint32_t digits_value_portable(const char* digits,
                                                                  std::size_t count)
{
    constexpr std::uint64_t ones = 0x0101010101010101U;
    std::uint64_t number = load_little_endian(digits);
    number = (number ^ '0' * ones) << (64 - 8 * count);
    number = number * 10 + (number >> 8);
    number = ((number & 0x000000ff000000ffU) * (100 + (1000000ULL << 32)) +
              (number >> 16 & 0x000000ff000000ffU) * (1 + (10000ULL << 32))) >>
             32;
    return static_cast<std::uint32_t>(number);
}

[[gnu::always_inline]] inline std::uint32_t digits_value(const char* digits, std::size_t count)
{
#ifdef CONSOLE_DIGITS_SSE2
    return digits_value_sse2(digits, count);
#else
    return digits_value_portable(digits, count);
#endif
}

// Takes the entry at `at` if it is plain: white space, then one to seven bytes of an optional sign
// and digits, then a byte that is not a digit, with at least nine bytes from the entry's first on
// before `end`. Returns the place after the entry and sets `value`, exactly as take_integer
// would; returns nullptr, having taken nothing, for any other entry. The byte at `end` must not
// be white space: the skip of white space stops there at the latest.
[[gnu::always_inline]] inline const char* scan_plain_entry(const char* at, const char* end,
                                                           std::int32_t& value)
{
    ByteKind first = byte_kinds.of[static_cast<unsigned char>(*at)];
    while (first.least_length == 0)
        first = byte_kinds.of[static_cast<unsigned char>(*++at)];
    // A sign and a word must fit.
    if (end - at < 9)
        return nullptr;
    const std::uint64_t word = load_little_endian(at);
    // Marks: the high bit of each byte from the second on that is not a digit. Of two sums taken
    // side by side, the first reaches 0x80 in a byte above '9' (up to 0xB9); the second, inverted,
    // marks a byte below '0' or from 0xB0 up. A byte carries into the next only if it is not a
    // digit, and so is marked itself: the lowest mark, the only one used, is exact.
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const std::uint64_t above_nine = word + (0x80 - '9' - 1) * ones;
    const std::uint64_t below_zero = ~(word + (0x80 - '0') * ones);
    const std::uint64_t marks = (above_nine | below_zero) & 0x80 * (ones - 1);
    if (marks == 0)
        return nullptr;
    // The lowest mark is bit 8 * length + 7: the entry is its bytes before the first that is not a
    // digit, one to seven of them. It must be as long as its first byte asks.
    const std::size_t length = static_cast<unsigned>(std::countr_zero(marks)) / 8;
    const std::size_t least = first.least_length;
    if (length < least)
        return nullptr;
    const std::uint32_t number = digits_value(at + (least - 1), length - (least - 1));
    // Negated by arithmetic: a compiler may make "negative ? -m : m" a branch, mispredicted on
    // every other value of a random sequence.
    const auto negate = static_cast<std::uint32_t>(std::int32_t{first.negate});
    value = static_cast<std::int32_t>((number ^ negate) - negate);
    return at + length;
}

} // namespace console
