// The tests' and the fuzzer's door to the programs' input class: console::Reader is the class the
// programs read their standard input with (input.h), fed from a caller's fill function instead of
// the platform's read, so that its refills, its line start across them and its discard are tried
// as the programs run them. Its buffer has room for capacity + 1 bytes.
#pragma once

#include "input.h"

namespace console
{

using Reader = input::Input;

} // namespace console
