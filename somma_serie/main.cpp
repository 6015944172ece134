// Sums the series 1 + 2 + ... + n three times, once with each loop form.
#include "console.h"

#include <cstdint>

int main()
{
    std::int32_t size = 0;
    do {
        size = console::ask("Inserisci la dimensione della serie: ");
    } while (size <= 0);

    // 64 bits: the sum of 1 to 2147483647 and the counter's last step past it both fit.
    std::int64_t counter = 0;
    std::int64_t sum = 0;

    // Counted loop.
    sum = 0;
    for (counter = 1; counter <= size; counter++)
        sum += counter;
    console::write("CICLO PER CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ");
    console::write(sum);

    // Loop tested before its body.
    sum = 0;
    counter = 1;
    while (counter <= size) {
        sum += counter;
        counter++;
    }
    console::write("\nCICLO MENTRE CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ");
    console::write(sum);

    // Loop tested after its body: the body runs once before the first test.
    sum = 0;
    counter = 1;
    do {
        sum += counter;
        counter++;
    } while (counter <= size);
    console::write("\nCICLO RIPETI CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ");
    console::write(sum);

    return 0;
}
