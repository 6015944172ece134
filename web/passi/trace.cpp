// The step recorder's calls that are not inline (trace.h): the two imports by which the page
// follows the program.
#include "trace.h"

#include "output.h"

namespace trace
{

namespace
{

extern "C" {
// Shows the step and returns when the page lets the program go on: the program may wait here
// (asyncify, as for a read).
[[clang::import_module("passi"), clang::import_name("step")]] void passi_step(Record* record);
// Tells the page how far the counted loop has got; never waits.
[[clang::import_module("passi"), clang::import_name("passes")]] void passi_passes(Record* record);
}

} // namespace

Record record{};

void show(std::uint32_t step, std::uint64_t passes)
{
    // A step outside the loop counted ends the counting.
    record.quiet_first = 0;
    record.quiet_span = 0;
    record.passes_counted = passes;
    record.step = step;
    console::output::flush();
    passi_step(&record);
}

void report_passes(std::uint32_t step, std::uint64_t passes)
{
    record.passes_counted = passes;
    record.step = step;
    console::output::flush();
    passi_passes(&record);
}

} // namespace trace
