// The integer entry's grammar, written once over any source of bytes that has peek() (the next
// byte, or -1 at the end of input) and take() (takes the byte peek() returned).
//
// An entry is read the way "%d" reads: white space is skipped, then an optional sign and digits
// are taken, and the first other byte stays pending. An entry with no digit where its number must
// start, or whose number lies outside the 32-bit range, is bad: it is taken with the rest of its
// line, line break included, so that the question can be asked again from the next line.
#pragma once

#include <cstdint>

namespace console
{

enum class Entry { number, bad, end };

// Blank, and tab, line feed, vertical tab, form feed, carriage return (9 to 13): one bit each in a
// word, looked up without a branch, so that a random mix of blanks and tabs is no slower to skip
// than one of them alone.
constexpr bool is_space(int c)
{
    constexpr std::uint64_t spaces = std::uint64_t{1} << ' ' | std::uint64_t{0x1f} << '\t';
    return (static_cast<unsigned>(c) < 64) & (spaces >> (static_cast<unsigned>(c) & 63));
}
constexpr bool is_digit(int c) { return static_cast<unsigned>(c - '0') < 10; }

// Takes everything up to and including the next line break; false if the input ended first.
template <class Source> bool take_line(Source& in)
{
    for (int c = in.peek(); c != -1; c = in.peek()) {
        in.take();
        if (c == '\n')
            return true;
    }
    return false;
}

// Reads one entry. Entry::end means that the input ended before an entry was complete, or that a
// bad entry stood on the last, unterminated line, which leaves nothing to ask again from.
template <class Source> Entry take_integer(Source& in, std::int32_t& value)
{
    int c = in.peek();
    while (is_space(c)) {
        in.take();
        c = in.peek();
    }
    if (c == -1)
        return Entry::end;

    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        in.take();
        c = in.peek();
    }
    // The magnitude may reach 2^31 only for a negative number. Past the limit the digits are still
    // taken, in constant memory: the magnitude stops one above the limit, which marks it too large.
    const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
    std::uint64_t magnitude = 0;
    const bool any_digit = is_digit(c);
    while (is_digit(c)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit)
            magnitude = limit + 1;
        in.take();
        c = in.peek();
    }
    if (!any_digit || magnitude > limit)
        return take_line(in) ? Entry::bad : Entry::end;
    value = negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return Entry::number;
}

} // namespace console
