// Sums 1 to 5 six times: each loop form once upward and once downward.
#include "console.h"

#include <cstdint>

int main()
{
    const std::int64_t first = 1;
    const std::int64_t last = 5;
    std::int64_t counter = 0;
    std::int64_t sum = 0;

    // Counted loop, upward.
    sum = 0;
    for (counter = first; counter <= last; counter++)
        sum += counter;
    console::write("CICLO PER CRESCENTE: La somma richiesta e': ");
    console::write(sum);

    // Counted loop, downward.
    sum = 0;
    for (counter = last; counter > 0; counter--)
        sum += counter;
    console::write("\nCICLO PER DECRESCENTE: La somma richiesta e': ");
    console::write(sum);

    // Loop tested before its body, upward.
    sum = 0;
    counter = first;
    while (counter <= last) {
        sum += counter;
        counter++;
    }
    console::write("\nCICLO MENTRE CRESCENTE: La somma richiesta e': ");
    console::write(sum);

    // Loop tested before its body, downward.
    sum = 0;
    counter = last;
    while (counter > 0) {
        sum += counter;
        counter--;
    }
    console::write("\nCICLO MENTRE DECRESCENTE: La somma richiesta e': ");
    console::write(sum);

    // Loop tested after its body, upward: the body runs once before the first test.
    sum = 0;
    counter = first;
    do {
        sum += counter;
        counter++;
    } while (counter <= last);
    console::write("\nCICLO RIPETI CRESCENTE: La somma richiesta e': ");
    console::write(sum);

    // Loop tested after its body, downward.
    sum = 0;
    counter = last;
    do {
        sum += counter;
        counter--;
    } while (counter > 0);
    console::write("\nCICLO RIPETI DECRESCENTE: La somma richiesta e': ");
    console::write(sum);

    return 0;
}
