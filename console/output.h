// The output buffer: everything the programs write goes here first, and out to standard output in
// blocks of up to 64 KiB, when the program is about to wait, when the buffer is full, and at exit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace console::output
{

struct Buffer {
    char bytes[1 << 16];
    std::size_t length;
};
extern Buffer buffer;

// (A text's size is below half the address space: the sum cannot wrap.)
inline bool has_room(std::string_view text)
{
    return buffer.length + text.size() <= sizeof buffer.bytes;
}

// Puts text into the buffer, which has room for it.
inline void append(std::string_view text)
{
    char* const to = buffer.bytes + buffer.length;
    const char* const from = text.data();
    const std::size_t size = text.size();
    buffer.length += size;
    // A prompt is copied here as three blocks of 16 bytes, which overlap for one shorter than 48:
    // a call to the library's memcpy, and its choice of a way by the size, would cost as much as
    // the copy. (size - 16 wraps for a shorter text, which then takes memcpy.)
    if (size - 16 > 32) {
        std::memcpy(to, from, size);
        return;
    }
    const std::size_t middle = (size - 16) / 2;
    std::memcpy(to, from, 16);
    std::memcpy(to + middle, from + middle, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
}

// Writes out what is buffered. When standard output is gone, nobody can follow the dialogue: the
// program ends, with exit status 0.
void flush();

// Writes out what is buffered and ends the program with exit status 0.
[[noreturn]] void end_program();

} // namespace console::output
