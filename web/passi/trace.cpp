// The step recorder's calls that are not inline (trace.h): the registered variables, their values
// taken at each shown step, and the two imports by which the page follows the program.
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

enum class Kind : std::uint8_t { none, i32, i64, boolean, total };
struct Registered {
    const void* address;
    Kind kind;
};
Registered registered[sizeof record.declared];

void take_values()
{
    for (std::uint32_t i = 0; i < sizeof record.declared; i++) {
        const Registered& variable = registered[i];
        std::int64_t value = 0;
        switch (variable.kind) {
        case Kind::none:
            continue;
        case Kind::i32:
            value = *static_cast<const std::int32_t*>(variable.address);
            break;
        case Kind::i64:
            value = *static_cast<const std::int64_t*>(variable.address);
            break;
        case Kind::boolean:
            value = *static_cast<const bool*>(variable.address) ? 1 : 0;
            break;
        case Kind::total: {
            const auto& total = *static_cast<const console::Total*>(variable.address);
            record.values[i][0] = total.low();
            record.values[i][1] = total.high();
            record.declared[i] = 1;
            continue;
        }
        }
        record.values[i][0] = static_cast<std::uint64_t>(value);
        record.values[i][1] = value < 0 ? ~std::uint64_t{0} : 0;
        record.declared[i] = 1;
    }
}

void keep(std::uint32_t id, const void* address, Kind kind)
{
    if (id < sizeof record.declared)
        registered[id] = {address, kind};
}

} // namespace

Record record{0, 0, passes_between_reports, 0, 0, {}, {}};

void show(std::uint32_t step)
{
    // The end of the counting: the passes since the last report.
    if (record.quiet_first != 0) {
        record.passes_counted += passes_between_reports - record.passes_to_report;
        record.quiet_first = 0;
        record.quiet_span = 0;
    }
    record.passes_to_report = passes_between_reports;
    record.step = step;
    take_values();
    console::output::flush();
    passi_step(&record);
}

void report_passes(std::uint32_t step)
{
    record.passes_counted += passes_between_reports;
    record.passes_to_report = passes_between_reports;
    record.step = step;
    take_values();
    console::output::flush();
    passi_passes(&record);
}

void variable(std::uint32_t id, const std::int32_t* address) { keep(id, address, Kind::i32); }
void variable(std::uint32_t id, const std::int64_t* address) { keep(id, address, Kind::i64); }
void variable(std::uint32_t id, const bool* address) { keep(id, address, Kind::boolean); }
void variable(std::uint32_t id, const console::Total* address) { keep(id, address, Kind::total); }

} // namespace trace
