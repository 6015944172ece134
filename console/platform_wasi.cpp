// The console layer's operating system operations (platform.h) for WebAssembly that POSIX does
// not share: two operations of the page's terminal, which WASI lacks, imported from a module of our
// own. Its reads and writes, WASI preview 1's, are in platform_descriptors.cpp.
#include "platform.h"

#include <cstdint>

namespace console::platform
{

namespace
{

// The terminal's own operations, given by whoever runs the program (the page, or the Node runner,
// where they are never reached from pipes).
extern "C" {
// Forgets what was typed and not yet read, the line being typed included.
// (The import keeps the name the page gives it.)
[[clang::import_module("terminal"), clang::import_name("drop_typed_ahead")]] void
terminal_discard_typed_ahead();
// Waits for one key press, which is neither echoed nor read by the program.
[[clang::import_module("terminal"), clang::import_name("read_key")]] void terminal_read_key();
}

} // namespace

// Not every WASI host answers a poll of standard input truly (Node's says a pipe holding input is
// not ready, and fails on a file), so nothing is taken to be waiting: the output is written out
// before every read, which costs a long piped run one write call per read.
bool input_waiting() { return false; }

void discard_terminal_input() { terminal_discard_typed_ahead(); }

// No command processor here either: the prompt that Windows' PAUSE writes, and one key press,
// which the terminal takes in its one-key mode, without echo.
void wait_for_key()
{
    if (write_output(pause_prompt.data(), pause_prompt.size()))
        terminal_read_key();
    (void)write_output("\n", 1);
}

} // namespace console::platform

// The room in which the page keeps a program's call stack while the program waits for input
// (binaryen's asyncify: the next free address and the end, then the saved frames), exported by its
// address (the build links with --export): an exported function of a WASI program would run the
// constructors and the destructors around each call. Zero-initialised, so it costs nothing in
// the file.
extern "C" {
alignas(16) constinit std::uint8_t suspended_stack[16 * 1024]{};
extern const std::uint32_t suspended_stack_size = sizeof suspended_stack;
}
