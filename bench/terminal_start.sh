#!/bin/sh
# What a run on a terminal does at start beyond the terminal listing's
# floor, each step's median over RUNS runs (default 21) on a fresh 80 x 25
# pseudo-terminal (bench/terminal_bench), with the smallest and largest.
#   bench/terminal_start.sh [BUILD_DIR]     (default: build)
set -eu
build=${1:-build}
[ -x "$build/bench/terminal_start" ] && [ -x "$build/bench/terminal_bench" ] || {
    echo "terminal_start: build first (no $build/bench/terminal_start or $build/bench/terminal_bench)" >&2
    exit 1
}
times=$(mktemp "${TMPDIR:-/tmp}/terminal-start-XXXXXX")
trap 'rm -f "$times"' EXIT
bench=$(cd "$build/bench" && pwd)
"$bench/terminal_bench" --runs "${RUNS:-21}" --directory "${TMPDIR:-/tmp}" -- "$bench/terminal_start" "$times" > /dev/null
column=1
for step in "terminfo library loaded" "terminal's entry read" "character set of the locale" "cursor question answered"; do
    cut -d' ' -f"$column" "$times" | sort -n | awk -v step="$step" '
        { v[NR] = $1 }
        END { printf "%-32s median %5d us  (%d - %d, %d runs)\n", step, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
    column=$((column + 1))
done
