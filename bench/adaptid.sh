#!/bin/sh
# ADAPTID's costs, every figure from one run of this script:
#  - whole process against a bare `int main() {}` built by the same
#    compiler, on the built-in PC (the video ROM, when the emulator and
#    image are there) and over the modelled firmware;
#  - the same against an empty program linked like the programs;
#  - the two against each other;
#  - RTCDAY's and HEXPEEK's whole run with the video ROM (powered on at
#    start, from the build's snapshot) against the same with the modelled
#    firmware;
#  - inside one process: the ROM's power-on, emulated and from the
#    build's snapshot, and each call, in emulated instructions and time.
#   bench/adaptid.sh [BUILD_DIR]      (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
ratio="$here/startup_ratio.sh"
runs=${RUNS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both descriptions are files, so that both runs read and check one.
echo '{}' > "$work/rom.json"
echo '{"video": {"vbe": {}}}' > "$work/model.json"

bare() {
    "$build/bench/process_bench" --runs "$runs" --env "Q7_MACHINE=${1:-}" "$build/bench/bare_program" -- \
        "$build/bin/adaptid"
}
echo "== adaptid, built-in PC, against a bare int main() {}"
bare
echo "== adaptid, modelled firmware, against a bare int main() {}"
bare "$work/model.json"
echo "== adaptid, built-in PC, against an empty program"
sh "$ratio" "$build" adaptid
echo "== adaptid, modelled firmware, against an empty program"
Q7_MACHINE="$work/model.json" sh "$ratio" "$build" adaptid
echo "== adaptid: modelled firmware (first) against the video ROM (second)"
compare() {
    "$build/bench/process_bench" --runs "$runs" --baseline-env "Q7_MACHINE=$work/model.json" \
        --command-env "Q7_MACHINE=$work/rom.json" "$@" -- "$@"
}
compare "$build/bin/adaptid"
echo "== rtcday and hexpeek: modelled firmware (first) against the video ROM (second)"
compare "$build/bin/rtcday"
compare "$build/bin/hexpeek" '&H40:0'

echo "== inside one process"
set --
[ -f /usr/share/vgabios/vgabios.bin ] && set -- /usr/share/vgabios/vgabios.bin
"$build/bench/adaptid_rom_cost" "$@"
