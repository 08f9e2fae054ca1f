#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a fixed number
# of runs (bounded in time), starting from the seeds kept in the
# repository (and the format's tokens in tests/fuzz/NAME.dict, where there
# is one). Prints each target's executions and findings; exits non-zero
# when a target found a fault.
#   tests/fuzz/run_fuzzers.sh [RUNS [SECONDS_PER_TARGET]]
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-1000000}
seconds=${2:-600}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DQ7_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for target in "$build"/fuzz/fuzz_*; do
    name=${target##*/fuzz_}
    mkdir -p "$work/$name"
    if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/$name/"; fi
    log="$work/$name.log"
    # Tokens of the input's format, where the target has them.
    dictionary=""
    if [ -f "tests/fuzz/$name.dict" ]; then dictionary="-dict=tests/fuzz/$name.dict"; fi
    if "$target" $dictionary -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name-" "$work/$name" >"$log" 2>&1; then
        outcome="no findings"
    else
        outcome="FINDING (see below)"
        failed=1
    fi
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$name: $executions executions, $outcome"
    if [ "$outcome" != "no findings" ]; then
        tail -40 "$log"
        mkdir -p bench/results
        cp "$work/$name"-* bench/results/ 2>/dev/null || true
    fi
done
exit $failed
