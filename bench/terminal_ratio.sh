#!/bin/sh
# ATRSET listing many files on an 80 x 25 terminal against cat sending
# the very same bytes to such a terminal, and against the least such a
# listing needs (bench/listing_floor.c: the directory read, one statx and
# one attribute read per file, then those very bytes).
#   bench/terminal_ratio.sh [BUILD_DIR] [FILES]     (default: build 2000)
# RUNS sets the number of rounds (default 21); KEEP=FILE keeps the bytes
# ATRSET sent, to compare two builds byte for byte.
set -eu
build=${1:-build}
files=${2:-2000}
[ -x "$build/bin/atrset" ] && [ -x "$build/bench/terminal_bench" ] && [ -x "$build/bench/listing_floor" ] || {
    echo "terminal_ratio: build first (no $build/bin/atrset, $build/bench/terminal_bench or $build/bench/listing_floor)" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/terminal-ratio-XXXXXX")
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$files" ]; do
    : > "$work/$(printf 'F%05d.TXT' "$i")"
    i=$((i + 1))
done
bench=$(cd "$build/bench" && pwd)
"$bench/terminal_bench" --runs "${RUNS:-21}" --rows 25 --columns 80 --directory "$work" \
    --floor "$bench/listing_floor" ${KEEP:+--keep "$KEEP"} -- "$(cd "$build/bin" && pwd)/atrset" '*.*'
