// Reads at most n values, stops at the first 0, and says where it was and what came before it.
#include "console.h"

#include <cstdint>

int main()
{
    std::int32_t size = 0;
    do {
        size = console::ask_fresh("Inserire la dimensione della SUCCESSIONE: ");
    } while (size <= 0);

    // 64 bits, as in somma_successione (fino_a_zero, whose count has no bound, keeps a Total): the
    // sum of up to 2147483647 values stays exact.
    std::int64_t sum = 0;
    std::int64_t position = 0; // of the first 0; 0 while none was read
    bool found = false;
    std::int64_t counter = 1;
    while (counter <= size && !found) {
        const std::int32_t value =
            console::ask_fresh("Inserisci il valore corrente della SUCCESSIONE: ");
        if (value != 0) {
            sum += value;
            counter++;
        } else {
            found = true;
            position = counter;
        }
    }

    if (position == 0) {
        console::write("Il valore 0 NON e' presente nella SUCCESSIONE!\n");
    } else {
        console::write("Il valore 0 e' presente nella SUCCESSIONE in posizione: ");
        console::write(position);
        console::write("\n");
    }
    console::write("La SOMMA dei valori della SUCCESSIONE e: ");
    console::write(sum);
    console::write("\n\n");

    console::pause();
    return 0;
}
