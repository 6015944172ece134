// For reference: the dialogue of somma_successione with iostreams, linked the default way.
#include <iostream>

int main()
{
    int size = 0;
    do {
        std::cout << "Inserire la dimensione della SUCCESSIONE: " << std::flush;
        if (!(std::cin >> size))
            return 0;
    } while (size <= 0);

    long long sum = 0;
    for (long long counter = 1; counter <= size; counter++) {
        int value = 0;
        std::cout << "Inserire un valore della SUCCESSIONE: " << std::flush;
        if (!(std::cin >> value))
            return 0;
        sum += value;
    }
    std::cout << "La SOMMA dei valori della SUCCESSIONE e': " << sum << '\n';
    return 0;
}
