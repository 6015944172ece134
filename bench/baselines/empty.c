/* The cheapest start-up a C program has: what the start-up of the programs is measured against. */
int main(void) { return 0; }
