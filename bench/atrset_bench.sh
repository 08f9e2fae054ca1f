#!/usr/bin/env bash
# Cost of ATRSET over large directories, each against its yardstick on the
# same directory:
#
#   listing (atrset '*.*')  against  ls -l, for three name shapes
#   atrset '*.*' /R+        against  attribute_floor set (stat, setxattr,
#                                    chmod per file: the least a change costs)
#                           and      change_floor (the system calls each of
#                                    ATRSET's safety rules costs, and the
#                                    line in one write: the least a safe
#                                    change costs)
#
#   bench/atrset_bench.sh [BUILD_DIR] [SIZES...]     (default: build 1000 10000 100000)
#
# SHAPES picks the name shapes listed (default: numbered fields random);
# LIST=no leaves out the listing, CHANGE=no the /R+. KERNEL=old runs both sides of every comparison
# as on Linux before 6.13 (Debian 12's kernel), where getxattrat and its
# kin answer ENOSYS (bench/without_xattrat.c).
#
# The sides run in turn, A B A B ... (A B C A B C for /R+), so that a slow
# moment of a shared machine hits each; each round gives one ratio to each
# yardstick, and the line shows their median with the smallest and largest. PAIRS sets the number of pairs
# (default 21, 11 and 5 for 1,000, 10,000 and 100,000 files). Every run's
# exit code is checked, and every /R+ run's result: a run that fails fails
# the benchmark. Output goes to /dev/null, so ATRSET writes to a redirected
# stream, as `ls` does.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
atrset="$build/bin/atrset"
shapes="$build/bench/make_name_shapes"
floor="$build/bench/attribute_floor"
safe_floor="$build/bench/change_floor"
old_kernel="$build/bench/without_xattrat"
for program in "$atrset" "$shapes" "$floor" "$safe_floor" "$old_kernel"; do
    [ -x "$program" ] || { echo "atrset_bench: no $program (build first)" >&2; exit 1; }
done
# The built-in machine: C: is the Linux root, the current directory the shell's.
unset Q7_MACHINE
read -r -a shape_list <<< "${SHAPES:-numbered fields random}"
kernel=()
case "${KERNEL:-now}" in
    now) ;;
    old) kernel=("$old_kernel") ;;
    *) echo "atrset_bench: KERNEL is now or old" >&2; exit 2 ;;
esac

work="$(mktemp -d "${TMPDIR:-/tmp}/atrset-bench-XXXXXX")"
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT

# Runs one command in a directory with its output thrown away, and sets
# `elapsed` to its wall time in microseconds. A failing run ends the
# benchmark. (No command substitution anywhere: an exit inside one would
# end only that subshell.)
timed_run() {
    local directory=$1; shift
    local start=$EPOCHREALTIME
    if ! (cd "$directory" && exec "${kernel[@]}" "$@") > /dev/null 2> "$work/stderr" < /dev/null; then
        echo "atrset_bench: '$*' failed in $directory:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    local end=$EPOCHREALTIME
    elapsed=$((${end/./} - ${start/./}))
}

pairs_for() {
    if [ -n "${PAIRS:-}" ]; then echo "$PAIRS"
    elif [ "$1" -ge 100000 ]; then echo 5
    elif [ "$1" -ge 10000 ]; then echo 11
    else echo 21; fi
}

# From lines "A B ..." (microseconds): the median of each column in
# seconds, then for each column after the first the median, smallest and
# largest of the per-line ratios A / it.
summary() {
    local columns k
    columns=$(awk 'NR == 1 { print NF }' "$1")
    for ((k = 1; k <= columns; ++k)); do
        sort -n -k$k,$k "$1" | awk -v k=$k '{ a[NR] = $k } END { printf "%.4f ", a[int((NR + 1) / 2)] / 1e6 }'
    done
    for ((k = 2; k <= columns; ++k)); do
        awk -v k=$k '{ print $1 / $k }' "$1" | sort -g |
            awk '{ r[NR] = $1 } END { printf "%.2f %.2f %.2f ", r[int((NR + 1) / 2)], r[1], r[NR] }'
    done
    echo
}

# Listing: one warm-up run of each side, then the pairs, into $work/times.
compare_listing() {
    local directory=$1 pairs=$2 a
    : > "$work/times"
    timed_run "$directory" "$atrset" '*.*'
    timed_run "$directory" ls -l
    for ((i = 0; i < pairs; ++i)); do
        timed_run "$directory" "$atrset" '*.*'
        a=$elapsed
        timed_run "$directory" ls -l
        echo "$a $elapsed" >> "$work/times"
    done
}

# /R+: every timed run starts from writable files without user.DOSATTRIB
# (the reset is not timed), and what it did is checked before the next.
# The three sides take each place of the order in turn.
compare_change() {
    local directory=$1 pairs=$2 place side
    local -A took
    : > "$work/times"
    for ((i = 0; i < pairs; ++i)); do
        for ((place = 0; place < 3; ++place)); do
            side=$(((i + place) % 3))
            "$floor" reset "$directory"
            case $side in
                0) timed_run "$directory" "$atrset" '*.*' /R+ ;;
                1) timed_run "$directory" "$floor" set . ;;
                2) timed_run "$directory" "$safe_floor" . ;;
            esac
            took[$side]=$elapsed
            "$floor" check "$directory"
        done
        echo "${took[0]} ${took[1]} ${took[2]}" >> "$work/times"
    done
    "$floor" reset "$directory"
}

if [ "${LIST:-yes}" = yes ]; then
echo "| files | names | atrset list (s) | ls -l (s) | list / ls: median (min - max) |"
echo "|---:|---|---:|---:|---:|"
for n in "${sizes[@]}"; do
    for shape in "${shape_list[@]}"; do
        "$shapes" "$shape" "$n" "$work/$shape-$n"
        compare_listing "$work/$shape-$n" "$(pairs_for "$n")"
        read -r a b median low high < <(summary "$work/times")
        echo "| $n | $shape | $a | $b | $median ($low - $high) |"
        [ "$shape" = numbered ] || rm -rf "$work/$shape-$n"
    done
done
fi

if [ "${CHANGE:-yes}" = yes ]; then
echo
echo "| files | atrset /R+ (s) | attribute_floor (s) | change_floor (s) | /R+ / attribute_floor: median (min - max) | /R+ / change_floor: median (min - max) |"
echo "|---:|---:|---:|---:|---:|---:|"
for n in "${sizes[@]}"; do
    [ -d "$work/numbered-$n" ] || "$shapes" numbered "$n" "$work/numbered-$n"
    compare_change "$work/numbered-$n" "$(pairs_for "$n")"
    read -r a b c median low high safe_median safe_low safe_high < <(summary "$work/times")
    echo "| $n | $a | $b | $c | $median ($low - $high) | $safe_median ($safe_low - $safe_high) |"
done
fi
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(df -T "$work" | awk 'NR == 2 { print $2 }'), names of the numbered shape for /R+, kernel ${KERNEL:-now} ($(uname -r))"
