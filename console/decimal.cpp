// The decimal text of an exact sum: its 128-bit magnitude divided down by 10^9.
#include "decimal.h"

#include <cstdint>

namespace console
{

Decimal decimal(std::uint64_t high, std::uint64_t low)
{
    const bool negative = high >> 63 != 0;
    if (negative) { // two's complement negation across both words: -x is ~x + 1
        const bool carry = low == 0;
        low = ~low + 1;
        high = ~high + (carry ? 1 : 0);
    }
    // Divide the magnitude by 10^9 over four 32-bit limbs, most significant first, and collect
    // the remainders: nine digits each, the last (most significant) without leading zeros.
    std::uint32_t limbs[4] = {
        static_cast<std::uint32_t>(high >> 32), static_cast<std::uint32_t>(high),
        static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
    Decimal result{};
    result.start = sizeof result.text;
    bool more = true;
    while (more) {
        std::uint64_t remainder = 0;
        more = false;
        for (auto& limb : limbs) {
            const std::uint64_t current = remainder << 32 | limb;
            limb = static_cast<std::uint32_t>(current / 1000000000);
            remainder = current % 1000000000;
            more = more || limb != 0;
        }
        for (int digit = 0; digit < 9 && (more || remainder != 0 || digit == 0); ++digit) {
            result.text[--result.start] = static_cast<char>('0' + remainder % 10);
            remainder /= 10;
        }
    }
    if (negative)
        result.text[--result.start] = '-';
    return result;
}

} // namespace console
