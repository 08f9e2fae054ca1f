#!/bin/sh
# Each program as a user starts it (no description, output to /dev/null;
# ATRSET listing ten files) against a bare `int main() {}` built by the
# same compiler, dynamic: the median of per-pair ratios with their spread,
# one line per program, every run's exit code checked. The programs run
# stripped, as the package installs them; so does the floor: a program
# that only reads the two ROM images into fresh memory, the least a start
# cost while the programs read them at every start (they now carry them
# in their own file and map only the pages a run touches).
#   bench/startup_all.sh [BUILD_DIR]      (default: build)
# RUNS sets the number of pairs per program (default 400).
set -eu
build=$(cd "${1:-build}" && pwd)
for tool in bench/process_bench bench/bare_program bench/rom_read_floor bin/rtcday bin/hexpeek bin/adaptid bin/atrset; do
    [ -x "$build/$tool" ] || { echo "startup_all: build first (no $build/$tool)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/startup-all-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/bin"
for i in 0 1 2 3 4 5 6 7 8 9; do echo "file $i" > "$work/files/FILE$i.TXT"; done
for program in bare_program rom_read_floor; do strip -o "$work/bin/$program" "$build/bench/$program"; done
for program in rtcday hexpeek adaptid atrset; do strip -o "$work/bin/$program" "$build/bin/$program"; done
cd "$work/files"
pair() {
    name=$1; shift
    printf '%-8s ' "$name"
    "$build/bench/process_bench" --runs "${RUNS:-400}" "$work/bin/bare_program" -- "$@" | tail -1
}
pair floor "$work/bin/rom_read_floor" /usr/share/seabios/vgabios-stdvga.bin /usr/share/seabios/bios.bin
pair rtcday "$work/bin/rtcday"
pair hexpeek "$work/bin/hexpeek" "&H40:0"
pair adaptid "$work/bin/adaptid"
pair atrset "$work/bin/atrset" "*.*"
