/*
 * Turns the seeded generator's raw draws into test inputs: numbers, their spellings, separators
 * and malformed entries. Ranges go through between(), and the lists go through pick(). All of it
 * advances one generator, so adding, removing or reordering a draw changes what a given seed
 * yields afterwards.
 */
#include "values.h"

namespace testing_support
{

std::int64_t Values::between(std::int64_t low, std::int64_t high)
{
    // In unsigned arithmetic, which wraps: the span of a range that straddles 0 does not overflow.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    // For -9 to 9 the span is 18, so below(19) gives 0 to 18, and adding low wraps back to -9 to
    // 9. A full 64-bit range would make span + 1 zero, a division by zero in below().
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + below(span + 1));
}

std::int32_t Values::value()
{
    const auto in = [this](std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(between(low, high));
    };
    switch (below(6)) {
    case 0:
        return in(-9, 9);
    case 1:
        return in(-9999999, 9999999); // up to seven digits
    case 2:
        return in(-99999999, 99999999); // eight
    case 3:
        return in(INT32_MIN, INT32_MAX);
    case 4:
        return chance(50) ? INT32_MAX : INT32_MIN;
    default:
        return in(-999999999, 999999999); // nine
    }
}

std::int32_t Values::nonzero()
{
    const std::int32_t drawn = value();
    // Replacing 0 instead of drawing again keeps the number of draws fixed.
    return drawn != 0 ? drawn : 1;
}

std::string Values::text(std::int32_t value)
{
    // Widened first, because negating INT32_MIN overflows 32 bits. Zeros go in before the sign: -5
    // may become "-005".
    std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    if (chance(10))
        digits.insert(0, static_cast<std::size_t>(between(1, 12)), '0');
    if (value < 0)
        return "-" + digits;
    return chance(10) ? "+" + digits : digits;
}

std::string Values::blanks()
{
    static const char* const kinds[] = {" ", "  ", "\t", " \t ", "\r", "\v", "\f"};
    return pick(kinds);
}

std::string Values::bad()
{
    // "\0012" is the byte 1, then "2": an octal escape ends after three digits.
    static const char* const kinds[] = {"x",
                                        "-",
                                        "+",
                                        "- 4",
                                        "+-1",
                                        "2147483648",
                                        "-2147483649",
                                        "99999999999",
                                        "#1",
                                        "\0012",
                                        "12345678901234567890",
                                        "--0"};
    return pick(kinds);
}

} // namespace testing_support
