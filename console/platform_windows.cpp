// The console layer's operating system operations (platform.h) on Windows.
#ifndef NOMINMAX // libstdc++ of MinGW defines it already
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform.h"

#include <cstdlib>

#include <io.h>
#include <windows.h>

namespace console::platform
{

namespace
{
HANDLE input_handle() { return reinterpret_cast<HANDLE>(_get_osfhandle(0)); }
} // namespace

// Descriptors 0 and 1 of the C runtime, in the text mode it opens them in: a CRLF that comes in is
// read as LF and an LF that goes out is written as CRLF. Text mode also reads Ctrl-Z (0x1A) as the
// end of input, from a console (where Ctrl-Z and Enter is how a user ends it), a pipe or a file.
std::size_t read_input(char* buffer, std::size_t capacity)
{
    const unsigned most = capacity < (1U << 30) ? static_cast<unsigned>(capacity) : 1U << 30;
    const int got = _read(0, buffer, most);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool write_output(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const unsigned most = length < (1U << 30) ? static_cast<unsigned>(length) : 1U << 30;
        // The count is of our bytes, without the CRs that text mode adds; never past our end.
        const int put = _write(1, bytes, most);
        if (put <= 0)
            return false;
        auto done = static_cast<std::size_t>(put);
        if (done > length)
            done = length;
        bytes += done;
        length -= done;
    }
    return true;
}

// A console, not merely a character device: _isatty would say yes to NUL or a serial port too.
bool input_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(input_handle(), &mode) != 0;
}

bool input_waiting() { return false; }

void discard_terminal_input() { FlushConsoleInputBuffer(input_handle()); }

// PAUSE is the command processor's: its text, in the user's language, and its wait for a key. It
// runs whatever standard input is, as it does for any Windows program that asks for it; from a
// pipe or a file it takes its key from there, or returns at the end of the input.
bool pause_has_someone_to_wait_for() { return true; }

// The command is fixed: nothing that was typed reaches the command line.
void wait_for_key() { (void)std::system("PAUSE"); }

} // namespace console::platform
