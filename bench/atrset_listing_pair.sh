#!/usr/bin/env bash
# Two builds of ATRSET listing one directory, in turn, A B A B: what a
# change costs the listing there, on whatever file system it lies (run it
# in the lab, tests/lab, for FAT).
#
#   bench/atrset_listing_pair.sh BEFORE_ATRSET AFTER_ATRSET DIRECTORY [PAIRS]
#
# Each runs `atrset '*.*'` in DIRECTORY (the built-in C:, the shell's
# directory) with its output thrown away, from one warm-up run each; each
# pair gives the ratio after / before, and the line shows their median
# with the smallest and largest, and the median times. PAIRS defaults to
# 11. A run that fails fails the benchmark.
set -euo pipefail

[ $# -ge 3 ] && [ $# -le 4 ] || { echo "usage: atrset_listing_pair.sh BEFORE_ATRSET AFTER_ATRSET DIRECTORY [PAIRS]" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
directory=$3
pairs=${4:-11}
for program in "$before" "$after"; do
    [ -x "$program" ] || { echo "atrset_listing_pair: $program is no program" >&2; exit 1; }
done
unset Q7_MACHINE
cd "$directory"

# Sets `elapsed` to one listing's wall time in microseconds.
timed_list() {
    local start end
    start=$(date +%s%N)
    "$1" '*.*' > /dev/null || { echo "atrset_listing_pair: $1 failed in $directory" >&2; exit 1; }
    end=$(date +%s%N)
    elapsed=$(( (end - start) / 1000 ))
}

timed_list "$before"
timed_list "$after"
befores=() afters=() ratios=()
for _ in $(seq "$pairs"); do
    timed_list "$before"; a=$elapsed
    timed_list "$after"; b=$elapsed
    befores+=("$a") afters+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / a }')")
done
# The middle one of numbers (the lower middle one of an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
smallest() { printf '%s\n' "$@" | sort -g | head -1; }
largest() { printf '%s\n' "$@" | sort -g | tail -1; }
awk -v a="$(median "${befores[@]}")" -v b="$(median "${afters[@]}")" -v r="$(median "${ratios[@]}")" \
    -v lo="$(smallest "${ratios[@]}")" -v hi="$(largest "${ratios[@]}")" -v n="$pairs" \
    'BEGIN { printf "before %.4f s, after %.4f s; after / before: median %.2f (%.2f - %.2f), %d pairs\n", a / 1e6, b / 1e6, r, lo, hi, n }'
