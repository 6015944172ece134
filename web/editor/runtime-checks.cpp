// The run-time checks that the page's compiler adds to an edited main (clang's
// -fsanitize=integer-divide-by-zero,array-bounds, with no sanitizer runtime for WebAssembly):
// where one fails, the program writes in Italian what happened and at which line, after what it
// had written, and ends with status 70. Linked from the console library of the page's compiler
// only (web/editor/build-toolchain.mjs); the shipped programs never call it.
#include "console.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// The first member of every check's data, as clang lays it out.
struct SourceLocation {
    const char* file;
    std::uint32_t line;
    std::uint32_t column;
};

[[noreturn]] void fail(const void* data, std::string_view what)
{
    const auto* where = static_cast<const SourceLocation*>(data);
    console::write("\nErrore durante l'esecuzione, alla riga ");
    console::write(static_cast<std::int64_t>(where->line));
    console::write(": ");
    console::write(what);
    console::write(".\n");
    // exit, not _Exit: the console's buffered output is written out at exit.
    std::exit(70);
}

} // namespace

extern "C" {

[[noreturn]] void __ubsan_handle_divrem_overflow_abort(const void* data, std::uintptr_t,
                                                       std::uintptr_t)
{
    fail(data, "una divisione per zero");
}

[[noreturn]] void __ubsan_handle_out_of_bounds_abort(const void* data, std::uintptr_t)
{
    fail(data, "un indice fuori dall'array");
}
}
