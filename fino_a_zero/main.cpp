// Reads values until a 0, and says where the 0 was and what came before it.
#include "console.h"

#include <cstdint>

int main()
{
    // Nothing bounds how many values come before the 0, so the sum is a Total, exact at any
    // count; a 64-bit position cannot be outrun by any input that could be typed or piped.
    console::Total sum;
    std::int64_t position = 0;
    std::int64_t counter = 1;
    std::int32_t value = 0;
    do {
        value = console::ask_fresh("Inserire il valore corrente della SUCCESSIONE: ");
        if (value != 0) {
            sum += value;
            counter++;
        } else {
            position = counter;
        }
    } while (value != 0);

    console::write("Il valore 0 e' presente nella SUCCESSIONE in posizione: ");
    console::write(position);
    console::write("\n");
    console::write("La SOMMA dei valori della SUCCESSIONE e: ");
    console::write(sum);
    console::write("\n\n");

    console::pause();
    return 0;
}
