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
[[clang::import_module("trace"), clang::import_name("step")]] void page_step(Record* record);
// Tells the page how far the counted loop has got; the program may wait here too, so that the
// page's messages (a stop) are heard while a loop is counted.
[[clang::import_module("trace"), clang::import_name("passes")]] void page_passes(Record* record);
}

} // namespace

Record record{};

void show(std::uint32_t step)
{
    // A step shown ends the counting.
    record.quiet_first = 0;
    record.quiet_span = 0;
    record.count_test = 0;
    record.step = step;
    console::output::flush();
    page_step(&record);
    // The page may have asked, at this step, for a loop to be counted.
    passes_when_shown = record.passes;
    passes_to_report = record.report_every;
}

bool report(std::uint32_t step)
{
    record.step = step;
    console::output::flush();
    page_passes(&record);
    return record.count_test == step;
}

} // namespace trace
