// The output buffer (output.h), and console::write on top of it.
#include "output.h"

#include "console.h"
#include "decimal.h"
#include "platform.h"

#include <cstdlib>

namespace console
{
namespace output
{

// Zero-initialised: its pages are mapped only as the output reaches them.
constinit Buffer buffer{};

void flush()
{
    if (buffer.length == 0)
        return;
    const std::size_t length = buffer.length;
    buffer.length = 0;
    if (!platform::write_output(buffer.bytes, length))
        std::_Exit(0);
}

[[noreturn]] void end_program()
{
    // Written out here rather than by the atexit handler, which _Exit does not run.
    flush();
    std::_Exit(0);
}

namespace
{
// What is still buffered when the program returns from main is written out by an atexit handler
// rather than by a destructor: a destructor is noexcept, and the landing pad that enforces it
// would bring the C++ runtime's exception support into every program.
void flush_at_exit() { flush(); }
[[maybe_unused]] const int flush_at_exit_registered = std::atexit(flush_at_exit);
} // namespace

} // namespace output

void write(std::string_view text)
{
    while (!output::has_room(text)) {
        const std::size_t room = sizeof output::buffer.bytes - output::buffer.length;
        output::append(text.substr(0, room));
        text.remove_prefix(room);
        output::flush();
    }
    output::append(text);
}

void write(std::int64_t number) { write(decimal(Total(number)).view()); }
void write(const Total& total) { write(decimal(total).view()); }

} // namespace console
