#!/bin/sh
# Whole-process cost of a program against an empty program linked the
# same way, both started many times in one run.
#   bench/startup_ratio.sh BUILD_DIR PROGRAM [ARGS...]
# Set Q7_MACHINE to run the program over a described machine; RUNS sets
# the number of pairs (default 200); EXIT the program's expected exit code
# (default 0), which every run must give.
set -eu
build=$1; shift
program=$1; shift
set -- "$build/bin/$program" "$@"
exec "$build/bench/process_bench" --runs "${RUNS:-200}" --command-exit "${EXIT:-0}" --env "Q7_MACHINE=${Q7_MACHINE:-}" \
    "$build/bench/empty_program" -- "$@"
