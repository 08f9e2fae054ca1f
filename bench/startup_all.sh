#!/bin/sh
# Each program as a user starts it (no description, output to /dev/null;
# ATRSET listing ten files) against a bare `int main() {}` built by the
# same compiler, dynamic: the median of per-pair ratios with their spread,
# one line per program, every run's exit code checked.
#   bench/startup_all.sh [BUILD_DIR]      (default: build)
# RUNS sets the number of pairs per program (default 400).
set -eu
build=$(cd "${1:-build}" && pwd)
for tool in bench/process_bench bench/bare_program bin/rtcday bin/hexpeek bin/adaptid bin/atrset; do
    [ -x "$build/$tool" ] || { echo "startup_all: build first (no $build/$tool)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/startup-all-XXXXXX")
trap 'rm -rf "$work"' EXIT
for i in 0 1 2 3 4 5 6 7 8 9; do echo "file $i" > "$work/FILE$i.TXT"; done
cd "$work"
pair() {
    name=$1; shift
    printf '%-8s ' "$name"
    "$build/bench/process_bench" --runs "${RUNS:-400}" "$build/bench/bare_program" -- "$@" | tail -1
}
pair rtcday "$build/bin/rtcday"
pair hexpeek "$build/bin/hexpeek" "&H40:0"
pair adaptid "$build/bin/adaptid"
pair atrset "$build/bin/atrset" "*.*"
