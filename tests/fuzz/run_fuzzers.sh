#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a fixed number
# of runs (bounded in time, per target), starting from the seeds kept in the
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

# One target: its seeds copied to a corpus of its own, its log, and a
# file saying whether it found something.
fuzz_one() {
    target=$1
    name=${target##*/fuzz_}
    mkdir -p "$work/$name"
    if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/$name/"; fi
    # Tokens of the input's format, where the target has them.
    dictionary=""
    if [ -f "tests/fuzz/$name.dict" ]; then dictionary="-dict=tests/fuzz/$name.dict"; fi
    if "$target" $dictionary -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
        echo "no findings" >"$work/$name.outcome"
    else
        echo "FINDING (see below)" >"$work/$name.outcome"
    fi
}

# The targets run side by side, as many at a time as there are processors
# (FUZZ_JOBS to choose), each single-threaded.
jobs=${FUZZ_JOBS:-$(nproc)}
running=0
for target in "$build"/fuzz/fuzz_*; do
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=0
for target in "$build"/fuzz/fuzz_*; do
    name=${target##*/fuzz_}
    log="$work/$name.log"
    outcome=$(cat "$work/$name.outcome")
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$name: $executions executions, $outcome"
    if [ "$outcome" != "no findings" ]; then
        failed=1
        tail -40 "$log"
        mkdir -p bench/results
        cp "$work/$name"-* bench/results/ 2>/dev/null || true
    fi
done
exit $failed
