// The questions and the final pause of console.h, on top of the input and output buffers.
#include "console.h"

#include "input.h"
#include "output.h"
#include "platform.h"

namespace console
{

namespace
{
// Writes the prompt and reads an entry after it until one is a number. The prompt goes into the
// output buffer, which is written out only before a read that may wait (input.cpp).
std::int32_t ask(std::string_view prompt, bool fresh)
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

std::int32_t ask(std::string_view prompt) { return ask(prompt, false); }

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
