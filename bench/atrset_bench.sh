#!/usr/bin/env bash
# Cost of ATRSET per file: listing and setting read-only over directories
# of 1,000, 10,000 and 100,000 files, against `ls -l` and `chmod a-w` on the
# same directories, all in one run so that the ratios are comparable on a
# shared machine.
#
#   bench/atrset_bench.sh [path/to/atrset] [sizes...]
#
# Needs hyperfine and python3. Output goes to /dev/null in every command, so
# ATRSET writes to a redirected stream, as `ls` does.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
atrset="${1:-$here/build/bin/atrset}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
atrset="$(cd "$(dirname "$atrset")" && pwd)/$(basename "$atrset")"
[ -x "$atrset" ] || { echo "no atrset at $atrset (build first, or pass its path)" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is needed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/atrset-bench-XXXXXX")"
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT

for n in "${sizes[@]}"; do
    python3 - "$work/d$n" "$n" <<'EOF'
import os, sys
directory, count = sys.argv[1], int(sys.argv[2])
os.makedirs(directory)
for i in range(count):
    with open(os.path.join(directory, "f%06d.txt" % i), "w") as f:
        f.write("x" * (i % 100))
EOF
done

results="$work/results"
mkdir "$results"
for n in "${sizes[@]}"; do
    d="$work/d$n"
    runs=10
    [ "$n" -ge 100000 ] && runs=5
    # Every timed change run finds all files writable: the preparation
    # (not timed) undoes what the previous run did. chmod walks the
    # directory itself (-R), as atrset does; a shell glob of 100,000 names
    # would not fit on a command line.
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$results/$n.json" \
        --prepare "true" \
        --prepare "true" \
        --prepare "cd '$d' && '$atrset' '*.*' /R- > /dev/null" \
        --prepare "chmod -R u+w '$d'" \
        -n "atrset list" "cd '$d' && '$atrset' '*.*' > /dev/null" \
        -n "ls -l"       "cd '$d' && ls -l > /dev/null" \
        -n "atrset /R+"  "cd '$d' && '$atrset' '*.*' /R+ > /dev/null" \
        -n "chmod a-w"   "chmod -R a-w '$d' > /dev/null" > /dev/null
done

python3 - "$results" "${sizes[@]}" <<'EOF'
import json, sys
results, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
mean = {}
for n in sizes:
    with open(f"{results}/{n}.json") as f:
        for r in json.load(f)["results"]:
            mean[(n, r["command"])] = r["mean"]
print("| files | atrset list (s) | ls -l (s) | list / ls | atrset /R+ (s) | chmod a-w (s) | /R+ / chmod |")
print("|---:|---:|---:|---:|---:|---:|---:|")
for n in sizes:
    l, ls = mean[(n, "atrset list")], mean[(n, "ls -l")]
    c, ch = mean[(n, "atrset /R+")], mean[(n, "chmod a-w")]
    print(f"| {n} | {l:.3f} | {ls:.3f} | {l / ls:.2f} | {c:.3f} | {ch:.3f} | {c / ch:.2f} |")
for a, b in zip(sizes, sizes[1:]):
    g1 = mean[(b, "atrset list")] / mean[(a, "atrset list")]
    g2 = mean[(b, "atrset /R+")] / mean[(a, "atrset /R+")]
    print(f"\ngrowth {a} -> {b} files ({b // a}x): listing {g1:.1f}x, /R+ {g2:.1f}x")
EOF
