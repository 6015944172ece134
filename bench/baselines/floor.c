/* The I/O floor: the least that a program reading a sequence reader's input can do. It reads the
 * input in 64 KiB blocks, looks at every byte once in a loop the compiler vectorises (counting line
 * breaks), and copies one value prompt for each of the n values (n from the first line) into a
 * 64 KiB output buffer, written out when full. No program that reads the values does less. */
#include <string.h>
#include <unistd.h>

static char input[1 << 16];
static char output[1 << 16];
static size_t output_length;

static void put(const char* text, size_t length)
{
    if (output_length + length > sizeof output) {
        if (write(1, output, output_length) != (ssize_t)output_length)
            _exit(1);
        output_length = 0;
    }
    memcpy(output + output_length, text, length);
    output_length += length;
}

int main(void)
{
    static const char prompt[] = "Inserire un valore della SUCCESSIONE: ";
    long long values = -1;
    size_t line_breaks = 0;
    for (;;) {
        const ssize_t got = read(0, input, sizeof input);
        if (got <= 0)
            break;
        if (values < 0)
            for (ssize_t at = values = 0; at < got && input[at] >= '0' && input[at] <= '9'; ++at)
                values = values * 10 + (input[at] - '0');
        for (ssize_t at = 0; at < got; ++at)
            line_breaks += input[at] == '\n';
    }
    for (long long value = 0; value < values; ++value)
        put(prompt, sizeof prompt - 1);
    /* The count is written, so that the loop that makes it is not left out. */
    char count[24];
    size_t length = sizeof count;
    do
        count[--length] = (char)('0' + line_breaks % 10);
    while ((line_breaks /= 10) != 0);
    put(count, sizeof count - length);
    put("\n", 1);
    return write(1, output, output_length) == (ssize_t)output_length ? 0 : 1;
}
