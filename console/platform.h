// What the console layer needs of the operating system, in one list: platform_posix.cpp,
// platform_windows.cpp and platform_wasi.cpp (WebAssembly) each give all of it, and the build takes
// the one for its target.
//
// Reads and writes go straight to descriptors 0 and 1: the buffering is the console layer's own,
// so that nothing is flushed behind its back and nothing stays unflushed.
#pragma once

#include <cstddef>

namespace console::platform
{

// Reads up to `capacity` bytes of standard input, waiting for at least one; 0 at the end of the
// input, and after a read error, which ends the input too.
std::size_t read_input(char* buffer, std::size_t capacity);

// Writes all of the bytes to standard output; false if that failed (a closed pipe, say).
bool write_output(const char* bytes, std::size_t length);

// Whether standard input is an interactive console.
bool input_is_terminal();

// Whether a read would return at once. Where that cannot be known, false: the output is then
// written out before every read.
bool input_waiting();

// Forgets what the terminal has received and not yet handed to a read.
void drop_terminal_input();

// Whether the final pause has anyone to wait for.
bool pause_has_someone_to_wait_for();

// The final pause itself: waits for one key press and returns. Standard output has been written
// out, and what was typed ahead dropped, before it is called.
void wait_for_key();

} // namespace console::platform
