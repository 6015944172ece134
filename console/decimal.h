// The decimal text of an exact sum, as console::write writes it.
#pragma once

#include "console.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console
{

struct Decimal {
    char text[41]; // a sign and the 39 digits of 2^127
    std::size_t start;
    std::string_view view() const { return {text + start, sizeof text - start}; }
};
// Of a 128-bit two's complement number given as its high and low words.
Decimal decimal(std::uint64_t high, std::uint64_t low);
inline Decimal decimal(const Total& total) { return decimal(total.high(), total.low()); }

} // namespace console
