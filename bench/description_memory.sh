#!/bin/sh
# What a hostile machine description costs before it is refused: peak
# memory and time of RTCDAY over each, against the empty program, and the
# memory above a run over an empty description per byte of the file.
#   bench/description_memory.sh [BUILD_DIR]      (default: build)
# RUNS sets the number of pairs per description (default 20). The 1 GB
# description is written for real: it needs 1 GB free in the temporary
# directory for a few seconds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mib=4194304

# One description: its file, its expected exit code, its name.
measure() {
    size=$(stat -c %s "$1")
    # The program's one line of refusal, each run, is not shown.
    if ! RUNS=${RUNS:-20} EXIT=$2 Q7_MACHINE=$1 sh "$here/startup_ratio.sh" "$build" rtcday \
            > "$work/bench.out" 2> "$work/bench.err"; then
        grep -v '^rtcday: ' "$work/bench.err" >&2
        exit 1
    fi
    line=$(sed -n 2p "$work/bench.out")
    peak=$(echo "$line" | sed 's/.*peak *\([0-9]*\) KiB.*/\1/')
    ms=$(echo "$line" | sed 's/.*median *\([0-9.]*\) ms.*/\1/')
    base=${base:-$peak}
    awk -v name="$3" -v size="$size" -v peak="$peak" -v base="$base" -v ms="$ms" 'BEGIN {
        printf "%-44s %11d bytes  %8.3f ms  peak %7d KiB  above an empty one: %6d KiB, %5.2f per byte\n",
               name, size, ms, peak, peak - base, (peak - base) * 1024 / size }'
}

printf '{}' > "$work/empty.json"
measure "$work/empty.json" 0 "an empty description (the yardstick)"

head -c 20000000 /dev/zero | tr '\0' '[' > "$work/brackets.json"
measure "$work/brackets.json" 2 "20 MB of ["
truncate -s 1G "$work/sparse.json"
measure "$work/sparse.json" 2 "a 1 GiB sparse file"
{ printf '{"keyboard": "'; head -c 1000000000 /dev/zero | tr '\0' k; printf '"}'; } > "$work/keyboard.json"
measure "$work/keyboard.json" 2 "a 1 GB keyboard string"
rm -f "$work/keyboard.json"

# Within the size bound: the shapes that cost most per byte.
head -c $((mib - 1)) /dev/zero | tr '\0' '[' > "$work/deep.json"
measure "$work/deep.json" 2 "4 MiB of ["
{ printf '['; yes 0 | head -n $((mib / 2 - 1)) | paste -sd,; printf ']'; } > "$work/zeros.json"
measure "$work/zeros.json" 2 "4 MiB of [0,0,...]"
{ printf '{"memory": ['; yes '{}' | head -n $((mib / 3 - 6)) | paste -sd,; printf ']}'; } > "$work/objects.json"
measure "$work/objects.json" 2 "4 MiB of memory entries {}"
{ printf '{"x": "'; head -c $((mib - 16)) /dev/zero | tr '\0' x; printf '"}'; } > "$work/string.json"
measure "$work/string.json" 2 "a string of 4 MiB"
{ printf '{"memory": [{"at": "0:0", "bytes": "'; yes AB | head -n $((mib / 2 - 30)) | tr -d '\n'; printf '"}]}'; } \
    > "$work/hex.json"
measure "$work/hex.json" 2 "memory bytes of 4 MiB (over 1 MiB)"
{ printf '{"memory": [{"at": "3000:0", "bytes": "'; yes AB | head -n 458752 | paste -sd ' ' | tr -d '\n'; printf '"}]}'; } \
    > "$work/image.json"
measure "$work/image.json" 0 "448 KiB of memory as hex pairs, laid"
