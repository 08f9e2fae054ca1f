#!/bin/sh
# ATRSET listing many files on an 80 x 25 terminal against cat sending
# the very same bytes to such a terminal.
#   bench/terminal_ratio.sh [BUILD_DIR] [FILES]     (default: build 2000)
# RUNS sets the number of pairs (default 21).
set -eu
build=${1:-build}
files=${2:-2000}
[ -x "$build/bin/atrset" ] && [ -x "$build/bench/terminal_bench" ] || {
    echo "terminal_ratio: build first (no $build/bin/atrset or $build/bench/terminal_bench)" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/terminal-ratio-XXXXXX")
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$files" ]; do
    : > "$work/$(printf 'F%05d.TXT' "$i")"
    i=$((i + 1))
done
exec "$build/bench/terminal_bench" --runs "${RUNS:-21}" --rows 25 --columns 80 --directory "$work" \
    -- "$(cd "$build/bin" && pwd)/atrset" '*.*'
