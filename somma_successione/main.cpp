// Reads a size n and then n values, and writes their sum.
#include "console.h"

#include <cstdint>

int main()
{
    std::int32_t size = 0;
    do {
        size = console::ask("Inserire la dimensione della SUCCESSIONE: ");
    } while (size <= 0);

    // 64 bits: at most 2147483647 values of at most 2^31 each, so the sum stays exact, and the
    // counter can step past the largest size.
    std::int64_t sum = 0;
    std::int64_t counter = 1;
    while (counter <= size) {
        const std::int32_t value = console::ask("Inserire un valore della SUCCESSIONE: ");
        sum += value;
        counter++;
    }

    console::write("La SOMMA dei valori della SUCCESSIONE e': ");
    console::write(sum);
    console::write("\n");

    console::pause();
    return 0;
}
