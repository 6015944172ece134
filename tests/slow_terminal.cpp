// Loaded into a program under test (LD_PRELOAD) to make it as slow as a loaded machine at one
// place: each change of the terminal's modes that turns canonical input off, as the pause's does,
// comes 20 ms late. A pause that wrote its prompt before setting the terminal would then meet a
// key pressed as the prompt appears with the user's modes still on, every time.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

// The parameters are named as the C library names them (clang-tidy compares the names).
extern "C" int tcsetattr(int fd, int optional_actions, const termios* termios_p)
{
    using Tcsetattr = int (*)(int, int, const termios*);
    static const auto real = reinterpret_cast<Tcsetattr>(dlsym(RTLD_NEXT, "tcsetattr"));
    if ((termios_p->c_lflag & ICANON) == 0)
        usleep(20'000);
    return real(fd, optional_actions, termios_p);
}
