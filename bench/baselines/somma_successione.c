/* somma_successione as a plain C program would write it, with printf and scanf on stdio, for the
 * benchmarks to compare with. Built twice: as it is, and with FLUSH_EACH_PROMPT, which flushes
 * after every prompt, as a plain program must for a driver (or a pipe) to see each prompt before
 * it waits.
 *
 * A bad entry (no number, or one outside the 32-bit range) is dropped with the rest of its line
 * and the prompt written again, as the programs do; the end of the input ends the program. The
 * final pause waits for a key only at a terminal, and the measured runs are piped: it is left
 * out. */
#include <limits.h>
#include <stdio.h>

/* Writes the prompt and reads one integer until one is good; false at the end of the input. */
static int ask(const char* prompt, int* value)
{
    for (;;) {
        printf("%s", prompt);
#ifdef FLUSH_EACH_PROMPT
        fflush(stdout);
#endif
        long long number = 0;
        const int got = scanf("%lld", &number);
        if (got == EOF)
            return 0;
        if (got == 1 && number >= INT_MIN && number <= INT_MAX) {
            *value = (int)number;
            return 1;
        }
        if (scanf("%*[^\n]") == EOF || getchar() == EOF)
            return 0;
    }
}

int main(void)
{
    /* Fully buffered, with a buffer as large as the project's own. */
    static char buffer[1 << 16];
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    int size = 0;
    do {
        if (!ask("Inserire la dimensione della SUCCESSIONE: ", &size))
            return 0;
    } while (size <= 0);

    long long sum = 0;
    for (long long counter = 1; counter <= size; counter++) {
        int value = 0;
        if (!ask("Inserire un valore della SUCCESSIONE: ", &value))
            return 0;
        sum += value;
    }
    printf("La SOMMA dei valori della SUCCESSIONE e': %lld\n", sum);
    return 0;
}
