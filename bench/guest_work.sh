#!/bin/sh
# How long the worst runs a machine description can make take before the
# run's guest work is spent and the run stops by itself (exit 2, one
# line): each against the goal of 10 s, as a ratio (below 1 meets it).
# ATRSET /R+ over a two-file drive, DOS's vector at a handler that
#  - loops for ever;
#  - passes find-next on to DOS and clears the carry of its answer, so
#    that the search never ends, alone and behind 25 REP LODSW of 64 Ki
#    each;
#  - writes 64 KiB to standard output (a file) through DOS for ever;
#  - asks DOS for a search on a 20,000-file drive for ever, of *.* and of
#    a name that matches none (each search compares every entry);
#  - calls the video services' teletype for ever;
#  - is RANDOM (default 200) random 64-byte handlers, the slowest shown.
#   bench/guest_work.sh [BUILD_DIR]      (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
random_runs=${RANDOM_RUNS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/many"
echo file > "$work/c/A.TXT"
echo file > "$work/c/B.TXT"
(cd "$work/many" && seq 1 20000 | sed 's/^/f/' | xargs touch)

dos_entry=84017000          # DOS's own vector 21h, kept at 0600:0200
pass_on=9C2EFF1E0002        # pushf; call far [cs:0200h]
burn=5056
i=0
while [ $i -lt 25 ]; do burn="${burn}B9FFFFF3AD"; i=$((i + 1)); done
burn="${burn}5E58"

describe() {  # FILE DRIVE HANDLER [MORE MEMORY ENTRIES]
    cat > "$1" <<JSON
{"drives": {"C": "$2"}, "memory": [{"at": "0000:0084", "bytes": "00000006"},
 {"at": "0600:0000", "bytes": "$3"}, {"at": "0600:0200", "bytes": "$dos_entry"}${4:-}]}
JSON
}

seconds() {  # DESCRIPTION [any]: the run's time; its exit code must be 2 unless any
    start=$(date +%s%N)
    status=0
    Q7_MACHINE="$1" "$build/bin/atrset" 'C:\*.*' /R+ >"$work/output" 2>"$work/errors" </dev/null || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 2 ] && [ -z "${2:-}" ]; then
        echo "$1: exit $status, not 2: $(tail -n 1 "$work/errors")" >&2
        exit 1
    fi
    echo $(((end - start) / 1000000))
}

report() {  # NAME MILLISECONDS
    awk -v name="$1" -v ms="$2" 'BEGIN { printf "%-40s %7.3f s  ratio to 10 s %.3f\n", name, ms / 1000, ms / 10000 }'
}

describe "$work/loop.json" "$work/c" EBFE
report "handler that loops" "$(seconds "$work/loop.json")"
describe "$work/next.json" "$work/c" "80FC4F750A${pass_on}F8CA02002EFF2E0002"
report "find-next for ever" "$(seconds "$work/next.json")"
describe "$work/burn.json" "$work/c" "80FC4F75$(printf %02X $(((${#burn} + 20) / 2)))${burn}${pass_on}F8CA02002EFF2E0002"
report "find-next for ever behind REP burners" "$(seconds "$work/burn.json")"
describe "$work/write.json" "$work/c" "B440BB0100B9FFFF${pass_on}EBF0"
report "64 KiB writes for ever" "$(seconds "$work/write.json")"
describe "$work/find.json" "$work/many" "B44E31C90E1FBA0003${pass_on}EBEF" \
    ', {"at": "0600:0300", "bytes": "433A5C2A2E2A00"}'
report "searches of 20,000 files for ever" "$(seconds "$work/find.json")"
describe "$work/find_none.json" "$work/many" "B44E31C90E1FBA0003${pass_on}EBEF" \
    ', {"at": "0600:0300", "bytes": "433A5C5A5A5A5A5A5A5A5A2E5A5A5A00"}'
report "searches of 20,000 files matching none" "$(seconds "$work/find_none.json")"
describe "$work/teletype.json" "$work/c" B8410ECD10EBF9
report "video teletype for ever" "$(seconds "$work/teletype.json")"

worst=0
worst_seed=0
seed=1
while [ $seed -le "$random_runs" ]; do
    handler=$(awk -v seed="$seed" 'BEGIN { srand(seed); for (i = 0; i < 64; ++i) printf "%02X", int(rand() * 256) }')
    describe "$work/random.json" "$work/c" "$handler"
    echo file > "$work/c/A.TXT"
    chmod 644 "$work/c/A.TXT" "$work/c/B.TXT"
    ms=$(seconds "$work/random.json" any)
    if [ "$ms" -gt "$worst" ]; then worst=$ms; worst_seed=$seed; fi
    seed=$((seed + 1))
done
report "slowest of $random_runs random handlers (seed $worst_seed)" "$worst"
