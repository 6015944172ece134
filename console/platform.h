// What the console layer needs of the operating system, in one list. Windows gives all of it in
// platform_windows.cpp; POSIX systems in platform_descriptors.cpp, platform_posix.cpp and
// pause_posix.cpp; WASI (WebAssembly) in platform_descriptors.cpp and platform_wasi.cpp. The build
// takes the files for its target.
//
// Reads and writes go straight to descriptors 0 and 1: the buffering is the console layer's own,
// so that nothing is flushed behind its back and nothing stays unflushed.
#pragma once

#include <cstddef>
#include <string_view>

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
void discard_terminal_input();

// Whether the final pause has anyone to wait for.
bool pause_has_someone_to_wait_for();

// The prompt of Windows' PAUSE, which the pause writes where there is no command processor.
inline constexpr std::string_view pause_prompt = "Premere un tasto per continuare . . . ";

// The final pause itself: waits for one key press and returns. Standard output has been written
// out, and what was typed ahead discarded, before it is called.
void wait_for_key();

} // namespace console::platform
