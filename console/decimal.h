// The decimal text of an exact sum, as console::write writes it.
#pragma once

#include "console.h"

#include <cstddef>
#include <string_view>

namespace console
{

struct Decimal {
    char text[41]; // a sign and the 39 digits of 2^127
    std::size_t start;
    std::string_view view() const { return {text + start, sizeof text - start}; }
};
Decimal decimal(const Total& total);

} // namespace console
