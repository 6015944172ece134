/* somma_serie as a plain C program would write it, with printf and scanf on stdio, for the
 * benchmarks to compare with. The counter and the sums are 64-bit, as in the project, so that the
 * largest size ends and gives the right sums. */
#include <stdio.h>

int main(void)
{
    int size = 0;
    do {
        printf("Inserisci la dimensione della serie: ");
        fflush(stdout);
        if (scanf("%d", &size) != 1)
            return 0;
    } while (size <= 0);

    long long counter = 0;
    long long sum = 0;

    sum = 0;
    for (counter = 1; counter <= size; counter++)
        sum += counter;
    printf("CICLO PER CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': %lld", sum);

    sum = 0;
    counter = 1;
    while (counter <= size) {
        sum += counter;
        counter++;
    }
    printf("\nCICLO MENTRE CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': %lld", sum);

    sum = 0;
    counter = 1;
    do {
        sum += counter;
        counter++;
    } while (counter <= size);
    printf("\nCICLO RIPETI CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': %lld", sum);
    return 0;
}
