// The step recorder of the traced programs, which the page's step view ("Passo per passo") runs:
// the traced copy of a main (instrument.mjs) calls these at each step, with this header included
// by the compiler (-include). Only the traced programs are built with it.
//
// A step is shown, which writes out the buffered output and asks the page (the import passi.step,
// where the program can wait) what next, unless it lies in the loop whose passes are being
// counted: then it costs a subtraction and a comparison, and the loop's test a count of its pass.
#pragma once

#include "console.h"

#include <cstdint>

namespace trace
{

// What the page reads and writes in the program's memory at each step, by the address the
// import is given. Its layout is read by web/site/passi-run.mjs.
struct Record {
    // The steps from quiet_first to quiet_first + quiet_span are not shown: those of the loop
    // being counted. The page sets them; a step shown outside them ends the counting.
    std::uint32_t quiet_first;
    std::uint32_t quiet_span;
    // Passes of the counted loop's test left before the next report to the page, and the passes
    // made since the counting began.
    std::uint32_t passes_to_report;
    std::uint32_t step;
    std::uint64_t passes_counted;
    // Each variable's value as the program holds it, as a 128-bit two's complement number (low
    // word first), and whether its declaration has run.
    std::uint64_t values[32][2];
    std::uint8_t declared[32];
};
extern Record record;

void show(std::uint32_t step);
void report_passes(std::uint32_t step);

inline void step(std::uint32_t k)
{
    if (k - record.quiet_first > record.quiet_span)
        show(k);
}

inline void test(std::uint32_t k)
{
    if (k - record.quiet_first > record.quiet_span)
        show(k);
    else if (--record.passes_to_report == 0)
        report_passes(k);
}

void variable(std::uint32_t id, const std::int32_t* address);
void variable(std::uint32_t id, const std::int64_t* address);
void variable(std::uint32_t id, const bool* address);
void variable(std::uint32_t id, const console::Total* address);

} // namespace trace
