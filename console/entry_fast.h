// The integer entry's fast scan: the entry of nearly every line of a long piped run, read in
// place a word at a time instead of byte by byte. Its one entry point is scan_plain_entry, at the
// end of this file, and its one contract is the grammar's (take_integer in entry.h): an entry it
// takes, it takes as take_integer would; every other entry it leaves to take_integer. Everything
// above scan_plain_entry is its inside, in console::fast_scan, called from nowhere else; the fuzz
// target only names its two ways (Portable, Sse2) as scan_plain_entry's template argument.
#pragma once

#include "entry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include "entry_fast_sse2.h"
#define CONSOLE_SSE2 1
#endif

namespace console::fast_scan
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

inline constexpr std::uint64_t every_byte = 0x0101010101010101U;
inline constexpr std::uint64_t high_bits = 0x80 * every_byte;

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
        kinds.of[c].least_length = is_space(c) ? 0 : is_digit(c) ? 1 : sign ? 2 : 17;
        kinds.of[c].negate = c == '-' ? -1 : 0;
    }
    return kinds;
}();
inline ByteKind kind_of(const char* byte)
{
    return byte_kinds.of[static_cast<unsigned char>(*byte)];
}

// Marks: the high bit of each byte of the word that is not white space. Each byte is looked at in
// its low seven bits, where no sum carries into the next byte, so every mark is exact.
constexpr std::uint64_t non_space_marks(std::uint64_t word)
{
    const std::uint64_t low = word & ~high_bits;
    const std::uint64_t from_tab = low + (0x80 - '\t') * every_byte;              // low >= 9
    const std::uint64_t past_return = low + (0x80 - '\r' - 1) * every_byte;       // low >= 14
    const std::uint64_t not_blank = (low ^ ' ' * every_byte) + 0x7f * every_byte; // low != 32
    const std::uint64_t space = ((from_tab & ~past_return) | ~not_blank) & ~word;
    return ~space & high_bits;
}

// Marks: the high bit of each byte of the word that is not a digit. Of two sums taken side by
// side, the first reaches 0x80 in a byte above '9' (up to 0xB9); the second, inverted, marks a
// byte below '0' or from 0xB0 up. A byte carries into the next only if it is not a digit, and so
// is marked itself: the lowest mark, the only one used, is exact.
constexpr std::uint64_t non_digit_marks(std::uint64_t word)
{
    const std::uint64_t above_nine = word + (0x80 - '9' - 1) * every_byte;
    const std::uint64_t below_zero = ~(word + (0x80 - '0') * every_byte);
    return (above_nine | below_zero) & high_bits;
}

// How many bytes the lowest mark has below it: 0 to 8.
constexpr unsigned bytes_before_mark(std::uint64_t marks)
{
    return static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

// A run of white space from `at` on, a word at a time while a whole word lies before `end`: the
// first byte that is not white space, or nullptr if it lies past those words.
[[gnu::always_inline]] inline const char* skip_run_portable(const char* at, const char* end)
{
    for (; end - at >= 8; at += 8) {
        if (const std::uint64_t marks = non_space_marks(load_little_endian(at)))
            return at + bytes_before_mark(marks);
    }
    return nullptr;
}

// The first byte from `at` on that is not white space, and its kind; nullptr if it lies past the
// run that skip_run looks at. The byte at `end` must not be white space. Nearly every entry has
// one to three bytes of white space before it (a line break, CR LF, a blank and a line break),
// each looked up in the table; a longer run is taken many bytes at a time. No byte is told apart
// from another by a branch, so a random mix of blanks and tabs costs no more than one of them.
template <class Kernels>
[[gnu::always_inline]] inline const char* skip_white_space(const char* at, const char* end,
                                                           ByteKind& first)
{
    first = kind_of(at);
    if (first.least_length != 0)
        return at;
    first = kind_of(++at);
    if (first.least_length != 0)
        return at;
    first = kind_of(++at);
    if (first.least_length != 0)
        return at;
    at = Kernels::skip_run(at + 1, end);
    if (at != nullptr)
        first = kind_of(at);
    return at;
}

// The value of `count` digits (1 to 8) from `digits` on, with eight bytes there to read: the
// digits moved to the top of a word with zeros below them make an eight-digit number, which is
// taken as pairs, then fours, then whole, each part kept in its own bytes.
[[gnu::always_inline]] inline std::uint32_t digits_value_portable(const char* digits,
                                                                  std::size_t count)
{
    std::uint64_t number = load_little_endian(digits);
    number = (number ^ '0' * every_byte) << (64 - 8 * count);
    number = number * 10 + (number >> 8);
    number = ((number & 0x000000ff000000ffU) * (100 + (1000000ULL << 32)) +
              (number >> 16 & 0x000000ff000000ffU) * (1 + (10000ULL << 32))) >>
             32;
    return static_cast<std::uint32_t>(number);
}

// The two parts that each processor may take its own way: the skip of a run of white space and the
// digit conversion. Portable is what every processor can run; Sse2 (entry_fast_sse2.h) what x86-64
// runs; Native the one the build takes. The fuzz target holds each to the grammar.
struct Portable {
    [[gnu::always_inline]] static const char* skip_run(const char* at, const char* end)
    {
        return skip_run_portable(at, end);
    }
    [[gnu::always_inline]] static std::uint32_t digits_value(const char* digits, std::size_t count)
    {
        return digits_value_portable(digits, count);
    }
};
#ifdef CONSOLE_SSE2
struct Sse2 {
    [[gnu::always_inline]] static const char* skip_run(const char* at, const char* end)
    {
        return skip_run_sse2(at, end);
    }
    [[gnu::always_inline]] static std::uint32_t digits_value(const char* digits, std::size_t count)
    {
        return digits_value_sse2(digits, count);
    }
};
using Native = Sse2;
#else
using Native = Portable;
#endif

// The value of a digit, as the width of the sums it goes into.
inline std::uint64_t digit_value(char digit)
{
    return static_cast<std::uint64_t>(static_cast<unsigned char>(digit) - '0');
}

} // namespace console::fast_scan

namespace console
{

// Takes the entry at `at` if it is plain: white space, then an optional sign and one to ten digits
// whose number lies in the 32-bit range, then a byte that is not a digit, with at least 17 bytes
// from the entry's first on before `end`. Returns the place after the entry and sets `value`,
// exactly as take_integer would; returns nullptr, having taken nothing, for any other entry. The
// byte at `end` must not be white space: the skip of white space stops there at the latest.
// (Kernels: which processor's way of the two parts, fast_scan::Native unless a test asks.)
template <class Kernels = fast_scan::Native>
[[gnu::always_inline]] inline const char* scan_plain_entry(const char* at, const char* end,
                                                           std::int32_t& value)
{
    using namespace fast_scan;
    ByteKind first{};
    at = skip_white_space<Kernels>(at, end, first);
    // A sign and two words must fit.
    if (at == nullptr || end - at < 17)
        return nullptr;
    const std::size_t least = first.least_length;
    const std::uint64_t word = load_little_endian(at);
    // The entry is its bytes before the first from the second on that is not a digit. It must be as
    // long as its first byte asks.
    const std::uint64_t marks = non_digit_marks(word) & (high_bits - 0x80);
    std::uint64_t magnitude = 0;
    std::size_t length = 0;
    if (marks != 0) {
        // One to seven bytes, the usual entry of a short value: one word.
        length = bytes_before_mark(marks);
        if (length < least)
            return nullptr;
        magnitude = Kernels::digits_value(at + (least - 1), length - (least - 1));
    } else {
        // Eight bytes or more: seven to ten digits, the next word telling where they end. They are
        // their number less the last two digits, converted as a shorter entry is, and those two.
        length = 8 + bytes_before_mark(non_digit_marks(load_little_endian(at + 8)));
        const std::size_t digits = length - (least - 1);
        if (least > 2 || digits > 10)
            return nullptr;
        const char* const last_two = at + length - 2;
        magnitude = std::uint64_t{Kernels::digits_value(at + (least - 1), digits - 2)} * 100 +
                    digit_value(last_two[0]) * 10 + digit_value(last_two[1]);
        // The magnitude may reach 2^31 only for a negative number.
        if (magnitude > 2147483647U + std::uint64_t{first.negate != 0})
            return nullptr;
    }
    // Negated by arithmetic: a compiler may make "negative ? -m : m" a branch, mispredicted on
    // every other value of a random sequence.
    const auto negate = static_cast<std::uint32_t>(std::int32_t{first.negate});
    value = static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ negate) - negate);
    return at + length;
}

} // namespace console
