/* somma_successione as a plain C program would write it, with printf and scanf on stdio, for the
 * benchmarks to compare with. Built twice: as it is, and with FLUSH_EACH_PROMPT, which flushes
 * after every prompt, as a plain program must for a driver (or a pipe) to see each prompt before
 * it waits.
 *
 * The final pause waits for a key only at a terminal, and the measured runs are piped: it is left
 * out. A bad entry or the end of the input ends the program; the measured inputs have neither. */
#include <stdio.h>

/* Writes the prompt and reads one integer; false at a bad entry or at the end of the input. */
static int ask(const char* prompt, int* value)
{
    printf("%s", prompt);
#ifdef FLUSH_EACH_PROMPT
    fflush(stdout);
#endif
    return scanf("%d", value) == 1;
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
