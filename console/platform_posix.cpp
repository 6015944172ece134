// The console layer's operating system operations (platform.h) on POSIX systems that WASI does
// not share; the reads and writes are in platform_descriptors.cpp, and the final pause, which has
// the terminal to itself, in pause_posix.cpp.
#include "platform.h"

#include <poll.h>
#include <termios.h>

namespace console::platform
{

// Input has arrived, or its end (or an error) would be reported.
bool input_waiting()
{
    pollfd ready{0, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void discard_terminal_input() { tcflush(0, TCIFLUSH); }

} // namespace console::platform
