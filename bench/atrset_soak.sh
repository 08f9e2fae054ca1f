#!/bin/sh
# A longer run of ATRSET's race tests: a racer swapping names with links
# to outside a mapped drive, two runs at once, runs killed at random
# moments and rerun. Prints the counts each test recorded.
#   bench/atrset_soak.sh [build directory] [rounds factor]
set -eu
build=${1:-build}
factor=${2:-20}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
Q7_SOAK=$factor "$build/bin/q7_tests" --gtest_filter='AtrsetRace.*' --gtest_output="json:$report" >/dev/null || status=$?
# The recorded properties: "name": value pairs beside each test's result.
grep -Eo '"(races_run|outside_changes|[a-z_]+_(files|lost_bits|killed|half_after_rerun))": "?[0-9]+' "$report" |
    tr -d '"' | sed 's/: */ /'
exit ${status:-0}
