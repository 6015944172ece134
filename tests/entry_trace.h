// The entries read from an input, told as a line of text, for the tests of the integer entry.
#pragma once

#include "input.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support
{

// Reads entries until the end of input and tells what came: "12 bad -5 end", or "... spins" when
// more than `most` entries came. With `discard`, each read comes after the pipe discard of
// ask_fresh.
inline std::string trace_entries(console::input::Input& in, std::size_t most, bool discard = false)
{
    std::string trace;
    for (std::size_t entries = 0; entries < most; ++entries) {
        if (discard)
            in.discard_rest_of_line();
        std::int32_t value = 0;
        switch (in.read_integer(value)) {
        case console::Entry::number:
            trace += std::to_string(value) + " ";
            break;
        case console::Entry::bad:
            trace += "bad ";
            break;
        case console::Entry::end:
            return trace + "end";
        }
    }
    return trace + "spins";
}

} // namespace testing_support
