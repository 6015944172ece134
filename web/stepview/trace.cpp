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

// Passes between two reports while a loop is counted: about a millisecond's worth.
constexpr std::uint32_t passes_between_reports = 1u << 20;

} // namespace

Record record{0, 0, passes_between_reports, 0, 0, {}};

void show(std::uint32_t step)
{
    // A step outside the loop counted ends the counting: the passes since the last report.
    if (record.quiet_first != 0) {
        record.passes_counted += passes_between_reports - record.passes_to_report;
        record.quiet_first = 0;
        record.quiet_span = 0;
    }
    record.passes_to_report = passes_between_reports;
    record.step = step;
    console::output::flush();
    passi_step(&record);
}

void report_passes(std::uint32_t step)
{
    record.passes_counted += passes_between_reports;
    record.passes_to_report = passes_between_reports;
    record.step = step;
    console::output::flush();
    passi_passes(&record);
}

} // namespace trace
