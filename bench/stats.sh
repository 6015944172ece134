# shellcheck shell=sh
# The statistics that bench/run, bench/compare and bench/web print, in one place; each sources it
# (". bench/stats.sh") from the repository's root. Each function reads numbers, one a line, on
# standard input.

# median: the middle number (of an even count, the lower of the two in the middle).
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# stats: the median of times in microseconds, in ms, and their spread: half the distance between
# the quartiles, as a share of the median. "8.47 ms ±2.7%".
stats() {
    sort -n | awk '{ v[NR] = $1 } END {
        m = v[int((NR + 1) / 2)]; q1 = v[int((NR + 3) / 4)]; q3 = v[int((3 * NR + 3) / 4)]
        printf "%.2f ms ±%.1f%%\n", m / 1000, m ? 50 * (q3 - q1) / m : 0 }'
}
