// The step recorder of the traced programs, which the page's step view ("Passo per passo") runs:
// the traced copy of a main (instrument.mjs) calls these at each step, with this header included
// by the compiler (-include). Only the traced programs are built with it.
//
// A step is shown, which takes the values of the variables in scope, writes out the buffered
// output and asks the page (the import passi.step, where the program can wait) what next, unless
// it lies in the loop whose passes are being counted: then it costs a subtraction and a
// comparison, and the loop's test a count of its pass. The variables come
// by reference to these inline calls, and are read only on the way to a step shown, so they stay in
// registers.
#pragma once

#include "console.h"

#include <cstdint>

namespace trace
{

// What the page reads and writes in the program's memory at each step, by the address the
// import is given. Its layout is read by web/stepview/record.mjs.
struct Record {
    // The steps from quiet_first to quiet_first + quiet_span are not shown: those of the loop
    // being counted. The page sets them; a step shown outside them ends the counting.
    std::uint32_t quiet_first;
    std::uint32_t quiet_span;
    // Passes of the counted loop's test left before the next report to the page, and the passes
    // of the loops counted, unshown, since the program started.
    std::uint32_t passes_to_report;
    std::uint32_t step;
    std::uint64_t passes_counted;
    // The values of the variables in scope at the step, in the step table's order, each as a
    // 128-bit two's complement number (low word first).
    std::uint64_t values[32][2];
};
extern Record record;

void show(std::uint32_t step);
void report_passes(std::uint32_t step);

inline void take(unsigned slot, std::int64_t value)
{
    record.values[slot][0] = static_cast<std::uint64_t>(value);
    record.values[slot][1] = value < 0 ? ~std::uint64_t{0} : 0;
}
inline void take(unsigned slot, const console::Total& total)
{
    record.values[slot][0] = total.low();
    record.values[slot][1] = total.high();
}

template <typename... Variables> inline void take_all(const Variables&... variables)
{
    unsigned slot = 0;
    (take(slot++, variables), ...);
}

template <typename... Variables> inline void step(std::uint32_t k, const Variables&... variables)
{
    if (k - record.quiet_first > record.quiet_span) [[unlikely]] {
        take_all(variables...);
        show(k);
    }
}

template <typename... Variables> inline void test(std::uint32_t k, const Variables&... variables)
{
    if (k - record.quiet_first > record.quiet_span) [[unlikely]] {
        take_all(variables...);
        show(k);
    } else if (--record.passes_to_report == 0) [[unlikely]] {
        take_all(variables...);
        report_passes(k);
    }
}

} // namespace trace
