// The questions and the final pause of console.h, on top of the input and output buffers.
#include "console.h"

#include "input.h"
#include "output.h"
#include "platform.h"

#include <atomic>

namespace console
{

namespace
{
// The slow path of a question: writes the prompt, then for ask_fresh the input discard, and reads
// an entry, again until the entry is a number. Kept out of line: inlined into ask, as GCC
// for aarch64 would, it would make every call of the fast path save the registers that only this
// slow path needs.
[[gnu::noinline]] std::int32_t ask(std::string_view prompt, bool fresh)
{
    for (;;) {
        write(prompt);
        if (fresh)
            input::discard_pending();
        std::int32_t value = 0;
        switch (input::standard_input.read_integer(value)) {
        case Entry::number:
            return value;
        case Entry::bad:
            break;
        case Entry::end:
            output::end_program();
        }
    }
}
} // namespace

std::int32_t ask(std::string_view prompt)
{
    // The fast path, the usual case of a long piped run: the prompt fits in the output buffer and
    // the entry is one the fast scan takes from the input buffer. Nothing can wait between the
    // two, so the prompt may go into the buffer after the entry is taken.
    std::int32_t value = 0;
    if (!output::has_room(prompt))
        return ask(prompt, false);
    // The fence makes the compiler read the buffer's length again after the scan rather than keep
    // it, and its sum with the prompt's size, in registers through the scan: two registers that
    // the call would otherwise save and restore on every question.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (input::standard_input.scan_in_place(value)) {
        output::append(prompt);
        return value;
    }
    return ask(prompt, false);
}

std::int32_t ask_fresh(std::string_view prompt) { return ask(prompt, true); }

void pause()
{
    output::flush();
    if (!platform::pause_has_someone_to_wait_for())
        return;
    // The key that ends the pause is one pressed after the result is on screen, not one typed
    // ahead of it.
    if (input::is_terminal())
        input::discard_typed_ahead();
    platform::wait_for_key();
    output::flush();
}

} // namespace console
