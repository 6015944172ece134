// The step recorder of the traced programs, which the page's step view ("Passo per passo") runs:
// the traced copy of a main (instrument.mjs) calls these at each step, with this header included
// by the compiler (-include). Only the traced programs are built with it.
//
// A step is shown, which takes the values of the variables in scope, writes out the buffered
// output and asks the page (the import trace.step, where the program can wait) what next, unless
// it lies in the loop whose passes are being counted: then it costs a subtraction and a
// comparison. The counted loop's test counts the pass; where the instrumenter wrote an untraced
// copy of the loop (a lambda handed to test_copy), the test runs the copy instead, which runs the
// passes at the speed of the ordinary program, counting them, and leaves the variables as the
// traced loop would. Every report_every passes the recorder reports to the page (trace.passes,
// where the program may wait, so that the page's messages are heard), which may stop the
// counting. A counting ends with the loop's test shown: the one that failed, or the next one after
// a stop. The variables come by reference to these inline calls, and are read only on the way to
// a step shown, so they stay in registers.
#pragma once

#include "console.h"
#include "record-layout.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A variable declared without a value is handed over before its first assignment, and shown as
// a debugger shows it then, with whatever its storage holds: clang would warn of it at each call
// in the traced main, which includes this header first.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wuninitialized-const-reference"
#endif

namespace trace
{

// What the page reads and writes in the program's memory at each step, by the address the
// imports are given. Its layout is record.mjs's, checked below.
struct Record {
    std::uint32_t quiet_first;
    std::uint32_t quiet_span;
    std::uint32_t count_test;
    std::uint32_t use_copy;
    std::uint32_t report_every;
    std::uint32_t step;
    std::uint64_t passes;
    std::uint64_t values[layout::most_values][2];
};
extern Record record;

#define TRACE_CHECK_FIELD(name)                                                                    \
    static_assert(offsetof(Record, name) == layout::name##_offset &&                               \
                  sizeof(Record::name) == layout::name##_size)
TRACE_CHECK_FIELD(quiet_first);
TRACE_CHECK_FIELD(quiet_span);
TRACE_CHECK_FIELD(count_test);
TRACE_CHECK_FIELD(use_copy);
TRACE_CHECK_FIELD(report_every);
TRACE_CHECK_FIELD(step);
TRACE_CHECK_FIELD(passes);
TRACE_CHECK_FIELD(values);
#undef TRACE_CHECK_FIELD

// Shows the step (ending a counting) and returns when the page lets the program go on.
void show(std::uint32_t step);
// Reports the counted loop's passes at its test `step`; false when the page has stopped the
// counting. The passes up to there are in record.passes.
bool report(std::uint32_t step);

// Passes of the counted loop left before its next report.
inline std::uint32_t passes_to_report = 1;
// record.passes when a step was last shown: the counted loop's test that fails with the passes
// unchanged is the one shown, at which the page asked for the counting.
inline std::uint64_t passes_when_shown = 0;

// Each value takes the next slot of the record, as a 128-bit two's complement number (a
// floating-point number as its IEEE bits, in the low word); an array takes one slot an element.
template <std::integral Integer> inline void take(unsigned& slot, Integer value)
{
    record.values[slot][0] = static_cast<std::uint64_t>(value);
    record.values[slot][1] = std::is_signed_v<Integer> && value < 0 ? ~std::uint64_t{0} : 0;
    ++slot;
}
inline void take(unsigned& slot, double value)
{
    record.values[slot][0] = std::bit_cast<std::uint64_t>(value);
    record.values[slot][1] = 0;
    ++slot;
}
inline void take(unsigned& slot, float value) { take(slot, static_cast<double>(value)); }
inline void take(unsigned& slot, const console::Total& total)
{
    record.values[slot][0] = total.low();
    record.values[slot][1] = total.high();
    ++slot;
}
template <typename Element, std::size_t size>
inline void take(unsigned& slot, const Element (&elements)[size])
{
    for (const Element& element : elements)
        take(slot, element);
}

// The slots a variable takes: one, or one an element of an array.
template <typename Variable>
constexpr std::size_t slots = sizeof(Variable) / sizeof(std::remove_all_extents_t<Variable>);

template <typename... Variables> inline void take_all(const Variables&... variables)
{
    static_assert((std::size_t{0} + ... + slots<Variables>) <= layout::most_values);
    unsigned slot = 0;
    (take(slot, variables), ...);
}

template <typename... Variables> inline void step(std::uint32_t k, const Variables&... variables)
{
    if (k - record.quiet_first > record.quiet_span) [[unlikely]] {
        take_all(variables...);
        show(k);
    }
}

// A step that leaves main (return): shown even inside the counted loop, which it ends.
template <typename... Variables> inline void leave(std::uint32_t k, const Variables&... variables)
{
    take_all(variables...);
    show(k);
}

// A loop's test, before its condition: true when the condition is to be evaluated.
template <typename... Variables> inline bool test(std::uint32_t k, const Variables&... variables)
{
    if (k == record.count_test) [[unlikely]] {
        // An unshown pass, counted; at a stop it is shown, and so not counted.
        ++record.passes;
        if (--passes_to_report == 0) [[unlikely]] {
            passes_to_report = record.report_every;
            take_all(variables...);
            if (!report(k)) {
                --record.passes;
                take_all(variables...);
                show(k);
            }
        }
    } else if (k - record.quiet_first > record.quiet_span) [[unlikely]] {
        take_all(variables...);
        show(k);
    }
    return true;
}

// A loop's test whose condition held not: the test the counted loop ends at is shown, after its
// condition (evaluated once, as in the source). Returns false, the test's outcome.
template <typename... Variables> inline bool failed(std::uint32_t k, const Variables&... variables)
{
    if (k == record.count_test && record.passes != passes_when_shown) [[unlikely]] {
        --record.passes;
        take_all(variables...);
        show(k);
    }
    return false;
}

// The test of a loop with an untraced copy, `pass`: one pass of the loop, its test and, if the
// test holds, its body and last part, true then. When the loop is counted, the copy runs its
// passes from this test on: false once its test has failed (then shown, and not evaluated again),
// true when the counting was stopped (the test then shown before its condition).
template <typename Pass, typename... Variables>
inline bool test_copy(std::uint32_t k, Pass pass, const Variables&... variables)
{
    if (k != record.count_test || record.use_copy == 0) [[likely]]
        return test(k, variables...);
    for (;;) {
        const std::uint32_t passes = passes_to_report;
        std::uint32_t left = passes;
        do {
            if (!pass()) [[unlikely]] {
                record.passes += passes - left;
                take_all(variables...);
                show(k);
                return false;
            }
        } while (--left != 0);
        record.passes += passes;
        passes_to_report = record.report_every;
        take_all(variables...);
        if (!report(k)) {
            take_all(variables...);
            show(k);
            return true;
        }
    }
}

} // namespace trace
